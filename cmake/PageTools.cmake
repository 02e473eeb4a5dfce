# The page's build tools (Vite, TypeScript, Vitest): `npm ci` installs them from
# ui/package-lock.json (no install scripts run), again whenever the lock file changes. Both the
# page archive and the bridge script that the plug-in embeds are built with them.
include_guard(GLOBAL)

find_program(OVLO_NPM npm REQUIRED)

set(OVLO_PAGE_SOURCE_DIR "${CMAKE_SOURCE_DIR}/ui")
set(OVLO_PAGE_TOOLS_STAMP "${CMAKE_BINARY_DIR}/page-tools.stamp")

# `npm ci` in `folder` from its lock file (no install scripts, never a browser download), run
# again whenever package.json or the lock file changes; `stamp` marks that it ran.
function(ovlo_add_npm_install stamp folder comment)
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" -E env PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
                "${OVLO_NPM}" ci --ignore-scripts --no-audit --no-fund --loglevel=error
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        WORKING_DIRECTORY "${folder}"
        DEPENDS "${folder}/package.json" "${folder}/package-lock.json"
        COMMENT "${comment}"
        VERBATIM)
endfunction()

ovlo_add_npm_install("${OVLO_PAGE_TOOLS_STAMP}" "${OVLO_PAGE_SOURCE_DIR}"
    "Installing the page's build tools (npm ci)")
