#include "internal/json_reader_mapped_text.hpp"

#include <cerrno>
#include <csignal>
#include <system_error>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace core::json::internal {
namespace {

// Pages of a file that another program cuts short while it is mapped are taken away, and
// reading one raises SIGBUS. The handler, installed once, puts zeros in their place instead,
// from the faulting page to the end of the map, which the parser takes as the end of the text,
// and notes it; the parse then stops as usual, with no jump across its frames, and the read is
// refused as a change. A fault anywhere else goes to the handler there was before.
constinit thread_local SigbusGuard* guarded = nullptr;
struct sigaction previous_sigbus {};

void on_sigbus(int signal, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    SigbusGuard* const guard = guarded;
    char* const at = static_cast<char*>(info->si_addr);
    if (guard != nullptr && info->si_code > 0 && at >= guard->begin && at < guard->end) {
        char* const page = guard->begin + static_cast<std::size_t>(at - guard->begin) / guard->page * guard->page;
        if (::mmap(page, static_cast<std::size_t>(guard->end - page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                   0) != MAP_FAILED) {
            guard->cut = 1;
            errno = saved_errno;
            return;
        }
    }
    errno = saved_errno;
    if ((previous_sigbus.sa_flags & SA_SIGINFO) != 0) return previous_sigbus.sa_sigaction(signal, info, context);
    if (previous_sigbus.sa_handler == SIG_IGN) return;
    if (previous_sigbus.sa_handler != SIG_DFL) return previous_sigbus.sa_handler(signal);
    // As if there were no handler: a fault happens again on return, and kills; a sent signal
    // is raised again, to be delivered once this handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigemptyset(&fallback.sa_mask);
    ::sigaction(SIGBUS, &fallback, nullptr);
    if (info->si_code <= 0) ::raise(SIGBUS);
}

void install_sigbus_guard() {
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_sigaction = on_sigbus;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        return ::sigaction(SIGBUS, &action, &previous_sigbus) == 0;
    }();
    if (!installed) throw std::system_error(errno, std::generic_category());
}

}  // namespace

MappedText::MappedText(int fd) : _fd(fd) {
    if (::fstat(fd, &_before) != 0) throw std::system_error(errno, std::generic_category());
    if (!S_ISREG(_before.st_mode)) throw std::system_error(EINVAL, std::generic_category());
    if (_before.st_size <= 0) return;  // an empty text, with no map
    _size = static_cast<std::size_t>(_before.st_size);
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    install_sigbus_guard();
    // One byte more than the file, rounded to whole pages: zeros past the end of the file.
    _length = (_size + 1 + page - 1) / page * page;
    void* area = ::mmap(nullptr, _length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED) throw std::system_error(errno, std::generic_category());
    if (::mmap(area, _size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0) == MAP_FAILED) {
        const int error = errno;
        ::munmap(area, _length);
        throw std::system_error(error, std::generic_category());
    }
    ::madvise(area, _size, MADV_SEQUENTIAL);
    _text = static_cast<char*>(area);
    _released = _text;
    _page = page;
    _guard = {_text, _text + _length, page, 0};
    _outer = std::exchange(guarded, &_guard);
}

MappedText::~MappedText() {
    if (_text == nullptr) return;
    guarded = _outer;
    ::munmap(_text, _length);
}

bool MappedText::changed() const {
    if (_guard.cut != 0) return true;
    struct stat now {};
    if (::fstat(_fd, &now) != 0) return true;
    return now.st_size != _before.st_size || now.st_mtim.tv_sec != _before.st_mtim.tv_sec ||
           now.st_mtim.tv_nsec != _before.st_mtim.tv_nsec;
}

void MappedText::_release_pages_before(const char* at) {
    char* const to = _text + static_cast<std::size_t>(at - _text) / _page * _page;
    ::madvise(_released, static_cast<std::size_t>(to - _released), MADV_DONTNEED);
    _released = to;
}

}  // namespace core::json::internal
