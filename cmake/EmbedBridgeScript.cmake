# Writes the built bridge script SCRIPT into the C++ source OUTPUT as the text of
# Ovlo::web::bridgeScriptTemplate (Source/editor/web/BridgeScript.h). Run with cmake -P.
cmake_minimum_required(VERSION 3.22)

set(placeholder "__OVLO_INITIALISATION_DATA__")
set(delimiter "ovlo_bridge_js")
file(READ "${SCRIPT}" script)

string(FIND "${script}" "${placeholder}" first)
string(FIND "${script}" "${placeholder}" last REVERSE)
if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "${SCRIPT} must name ${placeholder} exactly once")
endif()

string(FIND "${script}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${SCRIPT} holds the raw string's end )${delimiter}\"")
endif()

file(WRITE "${OUTPUT}.new"
    "// Built from ui/src/bridge/backend.ts by cmake/BridgeScript.cmake.\n"
    "#include \"editor/web/BridgeScript.h\"\n\n"
    "const std::string_view Ovlo::web::bridgeScriptTemplate = R\"${delimiter}(${script})${delimiter}\";\n")
execute_process(COMMAND "${CMAKE_COMMAND}" -E copy_if_different "${OUTPUT}.new" "${OUTPUT}")
file(REMOVE "${OUTPUT}.new")
