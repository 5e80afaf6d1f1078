# The deliverables, one row each:
#   target | plug-in name | plug-in code | stage prefix ("-" for the full strip) | editor | formats
# Every format of a row shares the row's compiled code. AAX is built only
# with K76_BUILD_AAX (there is no AAX SDK on Linux).
set(K76_DELIVERABLES
  "K76|K-76|K076|-|full|Standalone,VST3,AAX"
)
