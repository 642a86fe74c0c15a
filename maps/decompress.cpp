/*
 * Unpacks a layer's compressed bytes in memory. decompress() picks a routine by name; each
 * allocates one buffer of `expected` + 1 bytes and streams into it until the data ends or the
 * buffer is full. The spare byte shows the caller that there was too much, and gives the decoder
 * room to reach the end of its stream when the size is exactly right.
 */
#include "internal/decompress.hpp"

#include <algorithm>
#include <climits>
#include <zlib.h>
#include <zstd.h>

#include "internal/refusal.hpp"

namespace maps::internal {
namespace {

// zlib's stream, ended whatever path leads out.
class Inflater {
public:
    // 15: the largest window; +16: a gzip header and trailer instead of zlib's.
    explicit Inflater(bool gzip) {
        if (inflateInit2(&_stream, gzip ? 15 + 16 : 15) != Z_OK) throw Refusal("zlib could not start");
    }
    ~Inflater() { inflateEnd(&_stream); }
    // A copy would hold the same zlib state and end it a second time.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& stream() { return _stream; }

private:
    z_stream _stream{};
};

std::string inflate_all(std::string_view name, bool gzip, std::string_view data, std::size_t expected) {
    // `avail_in` is an unsigned int, so the cast below would cut a larger size.
    if (data.size() > UINT_MAX) throw Refusal("the " + std::string(name) + " data is too large");
    Inflater inflater(gzip);
    z_stream& z = inflater.stream();
    std::string out(expected + 1, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::size_t done = 0;
    int status = Z_OK;
    while (status != Z_STREAM_END && done < out.size()) {
        // `avail_out` is an unsigned int too, so a larger buffer is filled in several rounds.
        const std::size_t room = std::min<std::size_t>(out.size() - done, UINT_MAX);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        z.avail_out = static_cast<uInt>(room);
        status = ::inflate(&z, Z_NO_FLUSH);
        done += room - z.avail_out;
        if (status == Z_STREAM_END) break;
        // zlib could make no progress and has no input left, so the stream was cut short. Empty
        // data ends here in the first round.
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            throw Refusal("the " + std::string(name) + " data stops before its end");
        if (status != Z_OK)
            throw Refusal("the " + std::string(name) + " data is corrupt" +
                          (z.msg != nullptr ? std::string(" (") + z.msg + ")" : std::string()));
    }
    if (status == Z_STREAM_END && z.avail_in > 0)
        throw Refusal("the " + std::string(name) + " data goes on after the end of its stream");
    out.resize(done);
    return out;
}

// zstd's stream, freed whatever path leads out.
class ZstdStream {
public:
    ZstdStream() : _stream(ZSTD_createDStream()) {
        if (_stream == nullptr) throw Refusal("zstd could not start");
    }
    ~ZstdStream() { ZSTD_freeDStream(_stream); }
    ZstdStream(const ZstdStream&) = delete;
    ZstdStream& operator=(const ZstdStream&) = delete;
    ZSTD_DStream* get() { return _stream; }

private:
    ZSTD_DStream* _stream;
};

std::string unzstd(std::string_view data, std::size_t expected) {
    ZstdStream stream;
    std::string out(expected + 1, '\0');
    ZSTD_inBuffer in{data.data(), data.size(), 0};
    ZSTD_outBuffer to{out.data(), out.size(), 0};
    // Not 0 at the start, so that empty data, for which the loop does not run, is refused below.
    // The decoder returns 0 once a frame is complete and flushed.
    std::size_t hint = 1;
    // A zstd stream may be several frames one after the other; the data ends where a frame does.
    while (in.pos < in.size && to.pos < to.size) {
        hint = ZSTD_decompressStream(stream.get(), &to, &in);
        if (ZSTD_isError(hint)) throw Refusal(std::string("the zstd data is corrupt (") + ZSTD_getErrorName(hint) + ")");
    }
    // A full buffer passes even in the middle of a frame: its `expected` + 1 bytes already say
    // that there is too much.
    if (to.pos < to.size && hint != 0) throw Refusal("the zstd data stops before its end");
    out.resize(to.pos);
    return out;
}

}  // namespace

std::string decompress(std::string_view compression, std::string_view data, std::size_t expected) {
    if (compression == "zlib") return inflate_all("zlib", false, data, expected);
    if (compression == "gzip") return inflate_all("gzip", true, data, expected);
    if (compression == "zstd") return unzstd(data, expected);
    throw Refusal("unknown compression \"" + std::string(compression) + "\"");
}

}  // namespace maps::internal
