# The hardening Debian builds its packages with (dpkg-buildflags with hardening=+all): checked
# string and memory functions, stack protection, a read-only relocation table resolved at start
# and position-independent executables. None of it changes what a correct program does. Left out
# of the sanitizer and fuzz builds, whose instrumentation does the checking there, and
# _FORTIFY_SOURCE only where the optimiser runs, since it needs it.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
                    -Wformat -Werror=format-security)
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(LINKER:-z,relro LINKER:-z,now)
