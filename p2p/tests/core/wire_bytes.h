// Hand-written datagrams for the codec tests: hex text to bytes, plus the blocks the layouts
// repeat, spelled out once here so that every expectation is written from the layouts, not
// produced by the codec under test.
#pragma once

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// "F1 20 00 5C" -> bytes; spaces ignored.
inline Bytes Hex(const std::string& text)
{
    Bytes out;
    int hi = -1;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
        if (hi < 0) {
            hi = v;
        } else {
            out.push_back(uint8_t(hi * 16 + v));
            hi = -1;
        }
    }
    return out;
}

inline Bytes Zeros(size_t n) { return Bytes(n, 0); }

inline Bytes Text(const std::string& s, size_t field)
{
    Bytes out(s.begin(), s.end());
    out.resize(field, 0);
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// 192.168.1.10:60722 as a payload socket address: family big-endian, port little-endian,
// octets last first, eight zero bytes.
inline Bytes AddrA() { return Cat({Hex("00 02 32 ED 0A 01 A8 C0"), Zeros(8)}); }
// 10.0.0.7:40000 (0x9C40).
inline Bytes AddrB() { return Cat({Hex("00 02 40 9C 07 00 00 0A"), Zeros(8)}); }

// Identity block: prefix "nmq", serial 0x01020304 big-endian, device id "ABCD".
inline Bytes IdentityAbcd()
{
    return Cat({Text("nmq", 8), Hex("01 02 03 04"), Text("ABCD", 64)});
}
