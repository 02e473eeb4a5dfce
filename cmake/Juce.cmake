find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

# Debian strips JUCE's bundled codecs; link the system ones instead.
pkg_check_modules(OVLO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg)

# OvloJuce: every JUCE module the project uses, compiled once. Its compile line holds no path
# of the build tree, so ccache shares it between build folders. Include paths and definitions
# are re-exported so that nothing that links it compiles JUCE again.
add_library(OvloJuce STATIC)

target_link_libraries(OvloJuce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_extra
        juce::juce_cryptography
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        PkgConfig::OVLO_CODECS
        juce::juce_recommended_config_flags)

target_compile_definitions(OvloJuce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_WEB_BROWSER=0 # the page is shown by the ovlo-webview helper (Frontend.cmake)
        JUCE_USE_CURL=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_PLUGINHOST_VST3=1
        JUCE_VST3_CAN_REPLACE_VST2=0
    INTERFACE
        $<TARGET_PROPERTY:OvloJuce,COMPILE_DEFINITIONS>)

target_include_directories(OvloJuce
    INTERFACE $<TARGET_PROPERTY:OvloJuce,INCLUDE_DIRECTORIES>)

set_target_properties(OvloJuce PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# The standalone apps offer JACK (and so PipeWire's JACK) beside ALSA. The framework loads
# libjack at run time, so nothing depends on JACK being installed; building needs only its
# headers (libjack-jackd2-dev). Only the audio device module reads the switch. The module is
# compiled once for both products, so the JACK client is named after the running app ("oVlo Pro",
# "oVlo Free") instead of the framework's fixed "JUCEJack".
set(OVLO_JACK_CLIENT_NAME [[(juce::JUCEApplicationBase::getInstance() != nullptr ? juce::JUCEApplicationBase::getInstance()->getApplicationName() : juce::String ("oVlo")).toRawUTF8()]])
set_source_files_properties("${JUCE_MODULES_DIR}/juce_audio_devices/juce_audio_devices.cpp"
    PROPERTIES COMPILE_DEFINITIONS "JUCE_JACK=1;JUCE_JACK_CLIENT_NAME=${OVLO_JACK_CLIENT_NAME}")
