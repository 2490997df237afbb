// Content coding of answers, as a production front end does it: the coding is chosen from the
// request's Accept-Encoding, and bodies are compressed at the fast levels such front ends use for
// dynamic answers (not the slow maximum, which costs more time than it saves on the wire).
#pragma once

#include <optional>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace cloudsim {

enum class Encoding { Identity, Brotli, Gzip };

// Brotli, else gzip, else identity; a coding listed with q=0 is refused.
Encoding negotiateEncoding(const std::string& acceptEncoding);

// The name of the coding in Content-Encoding ("" for identity).
const char* encodingName(Encoding e);

// Whether answers of this content type are worth compressing (JSON and text).
bool isCompressible(const std::string& contentType);

// Quality 4 of 11: what front ends use for answers made per request. 11, the library default,
// costs hundreds of milliseconds on a large answer.
constexpr int kDefaultBrotliQuality = 4;

// The body in the coding; nullopt when the compressor fails.
std::optional<std::string> encodeBody(Encoding e, const std::string& body, int brotliQuality = kDefaultBrotliQuality);

// Sets the answer's body in the coding the request accepts (JSON and text only), with
// Content-Encoding and Vary. The HTTP library's own compression never runs on it.
void setEncodedContent(const httplib::Request& req, httplib::Response& res, const std::string& body,
                       const std::string& contentType, int brotliQuality = kDefaultBrotliQuality);

// Bodies shorter than this go out as they are: compressing them saves nothing.
constexpr size_t kMinCompressedSize = 256;

}  // namespace cloudsim
