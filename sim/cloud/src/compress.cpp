/*
 * Picks a content coding from a request's Accept-Encoding header, compresses the body with it and
 * attaches the result to the response. setEncodedContent drives the path: it checks that the body
 * qualifies, asks negotiateEncoding for a coding, has encodeBody run the matching encoder and
 * hands the bytes to httplib. An encoder that fails yields nullopt, and the body then goes out as
 * it is, without a Content-Encoding header.
 */
#include "compress.h"

#include <brotli/encode.h>
#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace cloudsim {

namespace {

// zlib's default level.
constexpr int kGzipLevel = 6;

std::string lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char may hold for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The q-value of one list entry ("gzip;q=0.5" -> 0.5); 1 when absent, 0 when unreadable.
double qualityOf(const std::string& params) {
  std::stringstream in(params);
  std::string p;
  while (std::getline(in, p, ';')) {
    p = lower(trim(p));
    if (p.rfind("q=", 0) != 0) continue;
    try {
      return std::stod(p.substr(2));
    } catch (...) {
      // std::stod throws when no number can be read or it is out of range; 0 then refuses the
      // coding instead of failing the request.
      return 0;
    }
  }
  return 1;
}

std::optional<std::string> brotli(const std::string& in, int quality) {
  size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) return std::nullopt;
  std::string out(size, '\0');
  // `size` goes in as the buffer's capacity and comes back as the number of bytes written, hence
  // the resize below.
  if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, in.size(),
                             reinterpret_cast<const uint8_t*>(in.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data())))
    return std::nullopt;
  out.resize(size);
  return out;
}

std::optional<std::string> gzip(const std::string& in) {
  z_stream z{};
  // 15 window bits + 16: a gzip wrapper, not a zlib one.
  if (deflateInit2(&z, kGzipLevel, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return std::nullopt;
  // deflateBound needs the initialised stream; a buffer of that size lets one deflate call with
  // Z_FINISH complete the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(in.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace

Encoding negotiateEncoding(const std::string& acceptEncoding) {
  std::optional<double> br, gz;
  double any = 0;  // "*" stands for every coding not named
  std::stringstream in(acceptEncoding);
  std::string entry;
  while (std::getline(in, entry, ',')) {
    const auto semi = entry.find(';');
    const std::string name = lower(trim(entry.substr(0, semi)));
    const double q = semi == std::string::npos ? 1 : qualityOf(entry.substr(semi + 1));
    if (name == "br") br = q;
    else if (name == "gzip" || name == "x-gzip") gz = q;
    else if (name == "*") any = q;
  }
  // A coding's own entry beats "*", even with q=0: "br;q=0, *" gives br 0 and gzip 1, so gzip.
  // Equal values go to Brotli; an empty header leaves both at 0, so Identity.
  const double brQ = br.value_or(any), gzQ = gz.value_or(any);
  if (brQ > 0 && brQ >= gzQ) return Encoding::Brotli;
  if (gzQ > 0) return Encoding::Gzip;
  return Encoding::Identity;
}

const char* encodingName(Encoding e) {
  switch (e) {
    case Encoding::Brotli: return "br";
    case Encoding::Gzip: return "gzip";
    case Encoding::Identity: break;
  }
  return "";
}

bool isCompressible(const std::string& contentType) {
  // Parameters are cut off first, so "application/json; charset=utf-8" still matches.
  const std::string t = lower(contentType.substr(0, contentType.find(';')));
  return t == "application/json" || t.rfind("text/", 0) == 0;
}

std::optional<std::string> encodeBody(Encoding e, const std::string& body, int brotliQuality) {
  switch (e) {
    case Encoding::Brotli: return brotli(body, brotliQuality);
    case Encoding::Gzip: return gzip(body);
    case Encoding::Identity: break;
  }
  return body;
}

void setEncodedContent(const httplib::Request& req, httplib::Response& res, const std::string& body,
                       const std::string& contentType, int brotliQuality) {
  // Shared with the provider lambda below, which httplib calls after this function has returned,
  // when `body` may be gone.
  auto out = std::make_shared<std::string>(body);
  const Encoding e = body.size() >= kMinCompressedSize && isCompressible(contentType)
                         ? negotiateEncoding(req.get_header_value("Accept-Encoding"))
                         : Encoding::Identity;
  if (e != Encoding::Identity) {
    if (auto packed = encodeBody(e, body, brotliQuality)) {
      *out = std::move(*packed);
      res.set_header("Content-Encoding", encodingName(e));
    }
  }
  // Set even when the body goes out plain, so that a cache keeps answers for different
  // Accept-Encoding values apart.
  if (isCompressible(contentType)) res.set_header("Vary", "Accept-Encoding");
  // A provider of known length: the library sends it as it stands and does not compress it again.
  res.set_content_provider(out->size(), contentType, [out](size_t offset, size_t length, httplib::DataSink& sink) {
    sink.write(out->data() + offset, std::min(length, out->size() - offset));
    return true;
  });
}

}  // namespace cloudsim
