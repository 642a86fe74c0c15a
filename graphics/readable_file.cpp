/*
 * Words the verdict of sys::why_unreadable(): an empty string when it reports nothing, the
 * system's text for a nonzero error, otherwise a phrase chosen by file kind.
 */
#include "internal/readable_file.hpp"

#include <system_error>

#include "tarvelune/system/readable_file.hpp"

namespace gfx::internal {

std::string why_unreadable(const std::filesystem::path& file) {
    const std::optional<sys::Unreadable> why = sys::why_unreadable(file);
    if (!why) return {};
    if (why->error != 0) return std::generic_category().message(why->error);
    return why->kind == sys::FileKind::directory ? "it is a directory" : "it is not a regular file";
}

}  // namespace gfx::internal
