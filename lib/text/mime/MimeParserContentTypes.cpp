// The file-name extension table of the content-type look-up.
#include "text/mime/MimeParser.h"

#include "core/strings/CStrings.h"

namespace {

// Pairs of (extension, content type), ended by a null pair.
const char *const kContentTypes[] = {
    "jpg", "image/jpeg", "jpeg", "image/jpeg", "jpe", "image/jpeg",
    "gif", "image/gif",
    "txt", "text/plain", "dtd", "text/plain", "java", "text/plain",
    "zip", "application/zip",
    "xml", "text/xml",
    "htm", "text/html", "html", "text/html", "body", "text/html",
    "js", "text/javascript",
    "pdf", "application/pdf",
    "exe", "application/octet-stream", "bin", "application/octet-stream",
    "abs", "audio/mpeg", "mp1", "audio/mpeg", "mp2", "audio/mpeg", "mp3", "audio/mpeg", "mpa", "audio/mpeg",
    "mpega", "audio/mpeg",
    "ai", "application/postscript", "eps", "application/postscript", "ps", "application/postscript",
    "aif", "audio/aiff", "aifc", "audio/aiff", "aiff", "audio/aiff",
    "aim", "application/x-aim",
    "art", "image/x-jg",
    "wmv", "video/x-ms-wmv",
    "asf", "video/x-ms-asf", "asx", "video/x-ms-asf",
    "au", "audio/basic", "snd", "audio/basic", "ulw", "audio/basic",
    "avi", "video/x-msvideo",
    "avx", "video/x-rad-screenplay",
    "bcpio", "application/x-bcpio",
    "bmp", "image/bmp", "dib", "image/bmp",
    "cdf", "application/x-cdf",
    "cer", "application/x-x509-ca-cert",
    "class", "application/java",
    "cpio", "application/x-cpio",
    "csh", "application/x-csh",
    "css", "text/css",
    "doc", "application/msword",
    "csv", "text/csv",
    "dv", "video/x-dv",
    "dvi", "application/x-dvi",
    "etx", "text/x-setext",
    "gtar", "application/x-gtar",
    "gz", "application/x-gzip",
    "hdf", "application/x-hdf",
    "hqx", "application/mac-binhex40", "hqx", "application/mac-binhex40",
    "htc", "text/x-component",
    "ief", "image/ief",
    "jad", "text/vnd.sun.j2me.app-descriptor",
    "jar", "application/java-archive",
    "jnlp", "application/x-java-jnlp-file",
    "kar", "audio/x-midi", "mid", "audio/x-midi", "midi", "audio/x-midi", "smf", "audio/x-midi",
    "latex", "application/x-latex",
    "m3u", "audio/x-mpegurl",
    "mac", "image/x-macpaint", "pnt", "image/x-macpaint",
    "man", "application/x-troff-man",
    "me", "application/x-troff-me",
    "mif", "application/x-mif",
    "mov", "video/quicktime", "qt", "video/quicktime",
    "movie", "video/x-sgi-movie",
    "mpe", "video/mpeg", "mpeg", "video/mpeg", "mpg", "video/mpeg",
    "mpv2", "video/mpeg2",
    "ms", "application/x-wais-source", "src", "application/x-wais-source",
    "nc", "application/x-netcdf",
    "oda", "application/oda",
    "p7m", "application/x-pkcs7-mime",
    "p7s", "application/x-pkcs7-signature",
    "pbm", "image/x-portable-bitmap",
    "pct", "image/pict", "pic", "image/pict", "pict", "image/pict",
    "pgm", "image/x-portable-graymap",
    "pls", "audio/x-scpls",
    "png", "image/png",
    "pnm", "image/x-portable-anymap",
    "ppm", "image/x-portable-pixmap",
    "psd", "image/x-photoshop",
    "qti", "image/x-quicktime", "qtif", "image/x-quicktime",
    "ras", "image/x-cmu-raster",
    "rgb", "image/x-rgb",
    "rm", "application/vnd.rn-realmedia",
    "roff", "application/x-troff", "t", "application/x-troff", "tr", "application/x-troff",
    "rtf", "application/rtf",
    "rtx", "text/richtext",
    "sh", "application/x-sh",
    "shar", "application/x-shar",
    "sv4cpio", "application/x-sv4cpio",
    "sv4crc", "application/x-sv4crc",
    "swf", "application/x-shockwave-flash",
    "tar", "application/x-tar",
    "tcl", "application/x-tcl",
    "tex", "application/x-tex",
    "texi", "application/x-texinfo", "texinfo", "application/x-texinfo",
    "tif", "image/tiff", "tiff", "image/tiff",
    "tsv", "text/tab-separated-values",
    "ustar", "application/x-ustar",
    "xbm", "image/x-xbitmap",
    "xpm", "image/x-xpixmap",
    "xwd", "image/x-xwindowdump",
    "wav", "audio/x-wav",
    "wbmp", "image/vnd.wap.wbmp",
    "wml", "text/vnd.wap.wml",
    "wmlc", "application/vnd.wap.wmlc",
    "wmls", "text/vnd.wap.wmls",
    "wmlscriptc", "application/vnd.wap.wmlscriptc",
    "wrl", "x-world/x-vrml",
    "Z", "application/x-compress", "z", "application/x-compress",
    nullptr, nullptr,
};

constexpr int32_t kEntries = int32_t(sizeof(kContentTypes) / sizeof(kContentTypes[0])) - 2;

} // namespace

const char *MimeParser::getContentTypeForExtension(const char *extension)
{
    if (extension) {
        for (int32_t i = 0; i < kEntries; i += 2) {
            if (equalsIgnoreCase(kContentTypes[i], extension))
                return kContentTypes[i + 1];
        }
    }
    return "application/octet-stream";
}

const char *MimeParser::contentTypeTableEntry(int32_t index)
{
    return index >= 0 && index < kEntries ? kContentTypes[index] : nullptr;
}
