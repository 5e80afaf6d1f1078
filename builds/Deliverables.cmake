# The deliverables, one row each:
#   target | plug-in name | plug-in code | stage prefix ("-" for the full strip) | editor | formats
#   | content size | AAX description | AAX identifier
# The last three columns belong to the one-stage builds ("part" editor) and
# are "-" for the full strip; a one-stage build's stage (its panel and
# header label) is the stage of the engine's stage table with its prefix (a
# prefix the table lacks fails the row's compile). Every format of a row
# shares the row's compiled code. AAX is built only with K76_BUILD_AAX
# (there is no AAX SDK on Linux).
set(K76_DELIVERABLES
  "K76|K-76|K076|-|full|Standalone,VST3,AAX|-|-|-"
  "K76EQ|K-76 EQ|K76E|eq|part|VST3,AAX|308x672|K-76's three-band EQ, for spoken voice|audio.norvale.K76EQ"
  "K76DeEsser|K-76 De-Esser|K76D|deEsser|part|VST3,AAX|212x672|K-76's de-esser, for spoken voice|audio.norvale.K76DeEsser"
  "K76Limiter|K-76 Limiter|K76L|limiter|part|VST3,AAX|212x672|K-76's limiter, for spoken voice|audio.norvale.K76Limiter"
  "K76Input|K-76 Input|K76I|input|part|VST3,AAX|228x672|K-76's input stage: trim, colour, drive and CLARIFY|audio.norvale.K76Input"
  "K76Loudness|K-76 Loudness|K76N|loudness|part|VST3,AAX|220x672|K-76's loudness levelling, ACX check and true-peak ceiling|audio.norvale.K76Loudness"
  "K76Compressor|K-76 Compressor|K76C|compressor|part|VST3,AAX|212x672|K-76's compressor, for spoken voice|audio.norvale.K76Compressor"
  "K76Expander|K-76 Expander|K76X|expander|part|VST3,AAX|212x672|K-76's downward expander, for spoken voice|audio.norvale.K76Expander"
)
