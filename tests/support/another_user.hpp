/** @file Acting as a second user, the unprivileged nobody, for the tests of what another user can do. */
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace support {

/// The unprivileged user the tests take as "another user".
inline constexpr uid_t NOBODY = 65534;

/// What `act` gives back when run as the user nobody, in a child process ("could not become
/// nobody" when this process may not become them: run as root).
std::string as_nobody(const std::function<std::string()>& act);

/// A process of the user nobody holding something (a lock, an open file) while this lives:
/// `hold` sets it up, then calls the function it is given, which returns once this goes.
class HeldByNobody {
public:
    explicit HeldByNobody(const std::function<void(const std::function<void()>& until_released)>& hold);
    /// Lets the process end, and waits for it.
    ~HeldByNobody();
    HeldByNobody(const HeldByNobody&) = delete;
    HeldByNobody& operator=(const HeldByNobody&) = delete;

    /// Whether `hold` got as far as holding what it was to hold.
    bool ready() const { return _ready; }
    pid_t pid() const { return _pid; }

private:
    pid_t _pid = -1;
    int _release = -1;  ///< closed to let the process end
    bool _ready = false;
};

}  // namespace support
