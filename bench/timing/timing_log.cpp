/*
 * Follows a growing log file: each refresh reads the bytes past _offset, joins them to the
 * unfinished line in _partial and passes every completed line to _parse. The parsed records pile
 * up in the public vectors in file order, so a caller can refresh repeatedly and still search the
 * whole run.
 */
#include "bench/timing/timing_log.hpp"

#include <time.h>

#include <fstream>
#include <sstream>
#include <utility>

namespace timing {

Nanos now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

TimingLog::TimingLog(std::string path) : _path(std::move(path)) {}

void TimingLog::refresh() {
    std::ifstream in(_path, std::ios::binary);
    if (!in) return;  // not written yet
    in.seekg(static_cast<std::streamoff>(_offset));
    std::string chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    _offset += chunk.size();
    _partial += chunk;
    std::size_t start = 0;
    for (std::size_t end; (end = _partial.find('\n', start)) != std::string::npos; start = end + 1) {
        _parse(_partial.substr(start, end - start));
    }
    // Keeps only the unfinished tail: from "present 5 9\nkey 7" the span is stored, and "key 7"
    // waits until a later read brings " 101 0\n".
    _partial.erase(0, start);
}

void TimingLog::_parse(const std::string& line) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "present") {
        Span span;
        if (in >> span.begin >> span.end) presents.push_back(span);
    } else if (kind == "key") {
        KeyTaken key;
        int repeat = 0;
        if (in >> key.at >> key.sym >> repeat) {
            key.repeat = repeat != 0;
            keys.push_back(key);
        }
    } else if (kind == "rename") {
        Rename rename;
        // The path is read last and up to the end of the line, so one containing spaces stays
        // whole.
        if (in >> rename.span.begin >> rename.span.end >> rename.rc >> std::ws && std::getline(in, rename.to)) {
            renames.push_back(std::move(rename));
        }
    } else if (kind == "fsync") {
        Span span;
        if (in >> span.begin >> span.end) fsyncs.push_back(span);
    } else if (kind == "exec") {
        in >> exec_at;
    }
}

}  // namespace timing
