# The page's build tools (Vite, TypeScript, Vitest): `npm ci` installs them from
# ui/package-lock.json (no install scripts run), again whenever the lock file changes. Both the
# page archive and the bridge script that the plug-in embeds are built with them.
include_guard(GLOBAL)

find_program(OVLO_NPM npm REQUIRED)

set(OVLO_PAGE_SOURCE_DIR "${CMAKE_SOURCE_DIR}/ui")
set(OVLO_PAGE_TOOLS_STAMP "${CMAKE_BINARY_DIR}/page-tools.stamp")

add_custom_command(OUTPUT "${OVLO_PAGE_TOOLS_STAMP}"
    COMMAND "${CMAKE_COMMAND}" -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
            "${OVLO_NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
    COMMAND "${CMAKE_COMMAND}" -E touch "${OVLO_PAGE_TOOLS_STAMP}"
    WORKING_DIRECTORY "${OVLO_PAGE_SOURCE_DIR}"
    DEPENDS "${OVLO_PAGE_SOURCE_DIR}/package.json" "${OVLO_PAGE_SOURCE_DIR}/package-lock.json"
    COMMENT "Installing the page's build tools (npm ci)"
    VERBATIM)
