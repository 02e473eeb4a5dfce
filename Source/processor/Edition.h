#pragma once

namespace Ovlo
{
/** The two products built from the same sources. The Free edition has no saturation and no
    oversampling, and does not register the preset-editing functions of the page. */
enum class Edition
{
    pro,
    free
};

[[nodiscard]] constexpr const char* productName (Edition edition) noexcept
{
    return edition == Edition::pro ? "oVlo Pro" : "oVlo Free";
}

} // namespace Ovlo
