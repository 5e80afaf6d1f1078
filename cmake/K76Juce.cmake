# How our own code meets JUCE.
#
# JUCE's modules are interface libraries whose sources are compiled into
# every target that links them. Our own code is compiled once into static
# libraries, so those libraries only see JUCE's headers and module
# definitions (k76_juce_headers). The module code itself is compiled once
# for the tests and tools (k76_juce) and once per plug-in target by
# juce_add_plugin.

set(K76_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_gui_extra juce_audio_basics juce_audio_formats juce_audio_processors
  juce_audio_devices juce_audio_utils juce_dsp)

# Module options shared by every target, so that every translation unit
# sees JUCE's classes the same way.
set(K76_JUCE_OPTIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  JUCE_DSP_USE_STATIC_FFTW=1)

get_target_property(K76_JUCE_MODULE_DIR juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

# juce::dsp::FFT (the voice analyser, the band spectra) runs on FFTW's
# single-precision library, linked in statically (JUCE_DSP_USE_STATIC_FFTW):
# JUCE's own fallback is a plain scalar transform, and its shared FFTW
# variant opens libfftw3f.so at run time, a name only the development
# package provides, so a user's machine would fall back without a word.
# FFTW rather than KissFFT: JUCE's FFT drives it as it is, with no engine
# code of our own, and its vectorised transforms are the faster; Debian
# keeps it as a package (libfftw3-dev, GPL like this product).
find_library(K76_FFTW3F_STATIC NAMES libfftw3f.a)
if(NOT K76_FFTW3F_STATIC)
  message(FATAL_ERROR "FFTW's static single-precision library (libfftw3f.a) is missing: run scripts/setup.sh")
endif()
add_library(k76_fftw INTERFACE)
target_link_libraries(k76_fftw INTERFACE ${K76_FFTW3F_STATIC})

add_library(k76_juce_headers INTERFACE)
target_include_directories(k76_juce_headers SYSTEM INTERFACE ${K76_JUCE_MODULE_DIR})
target_compile_definitions(k76_juce_headers INTERFACE
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  $<IF:$<CONFIG:DEBUG>,DEBUG=1;_DEBUG=1,NDEBUG=1;_NDEBUG=1>
  LINUX=1
  ${K76_JUCE_OPTIONS})
# GCC makes the static variables of inline functions (the standard library's
# among them) unique across the whole process, and the dynamic linker never
# unloads a module that defines such a symbol: a plug-in could not be unloaded
# by its host. Hidden symbols need no such uniqueness.
target_compile_options(k76_juce_headers INTERFACE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
# FFTW's symbols stay inside each plug-in and program (--exclude-libs): a
# host that loads another FFTW keeps its own, and ours exports nothing. Set
# here, where every final link sees it: a static library's private link
# dependency carries no link options to the targets that link it.
target_link_options(k76_juce_headers INTERFACE "LINKER:--exclude-libs,libfftw3f.a")
foreach(module IN LISTS K76_JUCE_MODULES)
  target_compile_definitions(k76_juce_headers INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()

# Warnings for our own code: JUCE's recommended set.
add_library(k76_warnings INTERFACE)
target_link_libraries(k76_warnings INTERFACE juce::juce_recommended_warning_flags)

# Sanitizer builds (CI runs the engine tests once this way). Our own code
# (our libraries and the tests) is instrumented; JUCE's module code is only
# linked against the runtime, which keeps the sanitizer build quick. The
# instrumenting options stay with our own targets: a plug-in target that
# compiles JUCE's modules and links our libraries does not inherit them.
add_library(k76_sanitizers INTERFACE)
add_library(k76_sanitizer_runtime INTERFACE)
if(K76_SANITIZE)
  target_compile_options(k76_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(k76_sanitizer_runtime INTERFACE -fsanitize=address,undefined)
endif()
if(K76_TSAN)
  target_compile_options(k76_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(k76_sanitizer_runtime INTERFACE -fsanitize=thread)
endif()
target_link_libraries(k76_sanitizers INTERFACE k76_sanitizer_runtime)

# The interface's sanitizer run (scripts/sanitize.sh ui) instruments JUCE's
# module code as well, in every copy of it (tests, plug-ins, standalone), so
# that memory errors and undefined behaviour our code causes inside JUCE show
# too. Its undefined-behaviour checks stay recoverable, so that the runtime's
# suppressions file can name a known fault in JUCE; the run halts on any other.
add_library(k76_juce_sanitizers INTERFACE)
if(K76_SANITIZE AND K76_SANITIZE_JUCE)
  target_compile_options(k76_juce_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
endif()
target_link_libraries(k76_juce_sanitizers INTERFACE k76_sanitizer_runtime)

# Debian's JUCE is de-bundled: juce_audio_formats expects the system's FLAC
# and Ogg Vorbis libraries and juce_graphics the system's PNG and JPEG
# libraries, but its CMake links none of them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(K76_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg libpng libjpeg)

# libebur128 is an independent loudness reference for the tests and benchmarks only.
if(NOT TARGET PkgConfig::K76_EBUR128)
  pkg_check_modules(K76_EBUR128 REQUIRED IMPORTED_TARGET libebur128)
endif()

# JUCE's module code compiled once for tests, benchmarks and tools. It
# carries the VST3 host so the test host can load our own plug-in.
add_library(k76_juce STATIC)
target_link_libraries(k76_juce
  PRIVATE
    juce::juce_audio_utils juce::juce_dsp juce::juce_audio_processors
    juce::juce_gui_extra juce::juce_recommended_config_flags k76_juce_sanitizers
  PUBLIC
    k76_juce_headers k76_sanitizer_runtime PkgConfig::K76_AUDIO_CODECS k76_fftw)
# Modal loops let tests drive the message loop (MessageManager::runDispatchLoopUntil).
target_compile_definitions(k76_juce PUBLIC JUCE_PLUGINHOST_VST3=1 JUCE_STANDALONE_APPLICATION=1 JUCE_MODAL_LOOPS_PERMITTED=1)
# ThreadSanitizer must see every synchronisation: JUCE's own atomics (the
# audio taps' AbstractFifo) are instrumented too in a TSan build.
if(K76_TSAN)
  target_compile_options(k76_juce PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
endif()
# GCC 12 warns about JUCE's own ListenerList at -O3; quiet for JUCE only.
target_compile_options(k76_juce PRIVATE -w)

# Declares one of our static libraries: JUCE headers, our warning flags.
function(k76_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # Hidden symbols, as in JUCE's own plug-in code: a plug-in exports only its
  # entry points, and without symbols of our own that the dynamic linker must
  # keep unique across the process, a host can really unload it again.
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}
    PUBLIC k76_juce_headers k76_sanitizer_runtime ${ARG_DEPENDS}
    PRIVATE k76_sanitizers k76_warnings juce::juce_recommended_config_flags)
endfunction()
