#pragma once
// A fuzz input read front to back as fields, so seeds stay readable and a
// mutation of one byte changes one field. Past the end every read gives zeros
// or empty fields: any input is a complete one.
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <memory>

namespace framelift::fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool AtEnd() const { return at_ >= size_; }

    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }

    std::uint8_t PeekByte() const { return at_ < size_ ? data_[at_] : 0; }

    // n bytes into out, zeros for what the input no longer has.
    void Fill(void* out, std::size_t n)
    {
        const std::size_t have = at_ < size_ ? std::min(n, size_ - at_) : 0;
        std::memcpy(out, data_ + at_, have);
        std::memset(static_cast<char*>(out) + have, 0, n - have);
        at_ += have;
    }

    template <typename T> T Raw()
    {
        T value;
        Fill(&value, sizeof value);
        return value;
    }

    // One field: the bytes up to a backslash followed by anything but a
    // backslash (both consumed), "\\" standing for one backslash; or up to
    // the end. "key\ value\ " is two fields.
    QByteArray Field()
    {
        QByteArray out;
        while (at_ < size_) {
            const char c = char(data_[at_++]);
            if (c != '\\') {
                out.append(c);
                continue;
            }
            if (at_ < size_ && data_[at_] == '\\') {
                out.append('\\');
                ++at_;
                continue;
            }
            ++at_; // the byte after the backslash ends the field with it
            break;
        }
        return out;
    }

    // A field as text: UTF-8 (what is not becomes U+FFFD), or, when it
    // starts with byte 01, the rest as UTF-16 code units in little-endian
    // order, so any QString can come out, lone halves of pairs included.
    QString Text()
    {
        const QByteArray bytes = Field();
        if (!bytes.startsWith('\x01'))
            return QString::fromUtf8(bytes);
        QString text;
        for (qsizetype i = 1; i + 1 < bytes.size(); i += 2)
            text += QChar(char16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
        return text;
    }

    // Everything not read yet.
    QByteArray Rest()
    {
        const std::size_t from = std::min(at_, size_);
        at_ = size_;
        return QByteArray(reinterpret_cast<const char*>(data_ + from), qsizetype(size_ - from));
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A copy of bytes in a heap block of exactly their size, so the address
// sanitizer sees a read one byte past the end (a QByteArray has room for a
// terminating NUL there).
struct ExactBytes {
    explicit ExactBytes(const QByteArray& bytes)
        : block(static_cast<char*>(std::malloc(std::max<qsizetype>(bytes.size(), 1))), &std::free),
          size(bytes.size())
    {
        std::memcpy(block.get(), bytes.constData(), std::size_t(size));
    }
    QByteArray view() const { return QByteArray::fromRawData(block.get(), size); }

    std::unique_ptr<char, decltype(&std::free)> block;
    qsizetype size;
};

// Stops the run with a message the finding keeps beside its input.
[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace framelift::fuzz
