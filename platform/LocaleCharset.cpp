#include "platform/LocaleCharset.h"

#include <cerrno>
#include <functional>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <strings.h>

namespace {

// One conversion descriptor for the scope.
class Iconv {
public:
    Iconv(const std::string& to, const std::string& from)
        : FCd(::iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (Ok())
            ::iconv_close(FCd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool Ok() const { return FCd != iconv_t(-1); }

    // Converts in[0..size) onto the end of out; returns the errno that stopped it, 0 when all
    // of it was taken. *taken is how many input bytes were converted.
    int Convert(const char* in, std::size_t size, QByteArray& out, std::size_t* taken) {
        char* src = const_cast<char*>(in);
        std::size_t left = size;
        int error = 0;
        for (;;) {
            const std::size_t room = left * 4 + 16;
            const qsizetype at = out.size();
            out.resize(at + qsizetype(room));
            char* dst = out.data() + at;
            std::size_t dstLeft = room;
            const std::size_t r =
                ::iconv(FCd, in ? &src : nullptr, in ? &left : nullptr, &dst, &dstLeft);
            error = r == std::size_t(-1) ? errno : 0;
            out.resize(at + qsizetype(room - dstLeft));
            if (error != E2BIG)
                break;
        }
        if (taken)
            *taken = size - left;
        return error;
    }

private:
    iconv_t FCd;
};

// Length of the UTF-8 sequence that starts with lead (1 for a stray byte).
std::size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    if (lead >= 0xE0)
        return lead <= 0xEF ? 3 : 1;
    if (lead >= 0xC2)
        return 2;
    return 1;
}

// Converts all of in. Where a piece cannot be converted, replace writes what stands for it and
// returns how many bytes of in it covers.
QByteArray ConvertAll(Iconv& cd, const QByteArray& in,
                      const std::function<std::size_t(QByteArray& out, unsigned char)>& replace) {
    QByteArray out;
    std::size_t pos = 0;
    while (pos < std::size_t(in.size())) {
        std::size_t taken = 0;
        const int error = cd.Convert(in.constData() + pos, in.size() - pos, out, &taken);
        pos += taken;
        if (error == 0)
            break;
        pos += replace(out, static_cast<unsigned char>(in[qsizetype(pos)]));
    }
    cd.Convert(nullptr, 0, out, nullptr); // end in the initial shift state
    return out;
}

} // namespace

std::string UserCharset() {
    const locale_t loc = ::newlocale(LC_CTYPE_MASK, "", locale_t(0));
    if (loc == locale_t(0))
        return "ANSI_X3.4-1968";
    std::string charset = ::nl_langinfo_l(CODESET, loc);
    ::freelocale(loc);
    return charset;
}

bool IsUtf8Charset(const std::string& charset) {
    for (const char* name : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII", ""})
        if (::strcasecmp(charset.c_str(), name) == 0)
            return true;
    return false;
}

QString DecodeCharset(const QByteArray& bytes, const std::string& charset) {
    if (IsUtf8Charset(charset))
        return QString::fromUtf8(bytes);
    Iconv cd("UTF-8", charset);
    if (!cd.Ok())
        return QString::fromUtf8(bytes);
    return QString::fromUtf8(ConvertAll(cd, bytes, [&](QByteArray& out, unsigned char) {
        // Not a character, or one cut off at the end: mark it and go on after its first byte.
        out.append("\xEF\xBF\xBD");
        cd.Convert(nullptr, 0, out, nullptr); // back to the initial shift state
        return std::size_t(1);
    }));
}

QByteArray EncodeCharset(const QString& text, const std::string& charset) {
    const QByteArray utf8 = text.toUtf8();
    if (IsUtf8Charset(charset))
        return utf8;
    Iconv cd(charset, "UTF-8");
    if (!cd.Ok())
        return utf8;
    return ConvertAll(cd, utf8, [&](QByteArray& out, unsigned char lead) {
        // Converted, not written raw: in a charset with shift states "?" needs its own state.
        cd.Convert("?", 1, out, nullptr);
        return Utf8Length(lead);
    });
}
