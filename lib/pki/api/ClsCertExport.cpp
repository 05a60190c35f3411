// The export forms of the certificate object, and the PEM-to-DER file conversion.
#include <cstring>

#include "core/buffers/DataBuffer.h"
#include "core/log/LogBase.h"
#include "core/strings/StringBuffer.h"
#include "core/strings/XString.h"
#include "pki/api/ClsCert.h"
#include "pki/x509/Certificate.h"
#include "text/ClsMethodScope.h"
#include "text/coding/ContentCoding.h"

Certificate *ClsCert::certOrLog(LogBase &log)
{
    Certificate *c = getCertificate();
    if (!c)
        log.logError("No certificate");
    return c;
}

bool ClsCert::GetEncoded(XString &out)
{
    ClsMethodScope scope(*this, "GetEncoded");
    out.clear();
    Certificate *c = certOrLog(log());
    StringBuffer b64;
    return c && c->getEncoded(b64, log()) && out.appendUtf8(b64.getString());
}

bool ClsCert::pemText(StringBuffer &out, LogBase &log)
{
    Certificate *c = certOrLog(log);
    StringBuffer b64;
    if (!c || !c->getEncoded(b64, log))
        return false;
    out.append("-----BEGIN CERTIFICATE-----\r\n");
    out.append(b64.getString());
    if (out.endsWith("\r\n"))
        out.shorten(2);
    out.append("\r\n-----END CERTIFICATE-----\r\n");
    return true;
}

bool ClsCert::ExportCertPEM(XString &out)
{
    out.clear();
    ClsMethodScope scope(*this, "ExportCertPEM");
    StringBuffer pem;
    return pemText(pem, log()) && out.appendUtf8(pem.getString());
}

bool ClsCert::ExportCertPEMFile(XString &path)
{
    ClsMethodScope scope(*this, "ExportCertPEMFile");
    StringBuffer pem;
    return pemText(pem, log()) && pem.saveToFile(path.getUtf8(), &log());
}

bool ClsCert::ExportCertDer(DataBuffer &out)
{
    ClsMethodScope scope(*this, "ExportCertDer");
    Certificate *c = certOrLog(log());
    return c && c->getDer(out);
}

bool ClsCert::ExportCertDERFile(XString &path)
{
    ClsMethodScope scope(*this, "ExportCertDERFile");
    Certificate *c = certOrLog(log());
    DataBuffer der;
    return c && c->getDer(der) && der.saveToFile(path.getUtf8(), &log());
}

bool ClsCert::ExportCertXml(XString &out)
{
    ClsMethodScope scope(*this, "ExportCertXml");
    out.clear();
    Certificate *c = certOrLog(log());
    return c && c->getXml(out);
}

bool ClsCert::SaveToFile(XString &path)
{
    ClsMethodScope scope(*this, "SaveToFile");
    Certificate *c = certOrLog(log());
    const bool ok = c && c->saveDerToFile(path, log());
    logSuccessFailure(ok);
    return ok;
}

// Writes nothing, and fails, for a file without a PEM body.
bool ClsCert::PemFileToDerFile(XString &pemPath, XString &derPath)
{
    ClsMethodScope scope(*this, "PemFileToDerFile");
    StringBuffer text;
    if (!text.loadFileUtf8(pemPath, &log()))
        return false;
    text.trimWhitespace();
    if (!text.beginsWith("---")) {
        log().logError("Failed to find base64 content");
        return false;
    }
    const char *lf = std::strchr(text.getString(), '\n');
    if (!lf) {
        log().logError("Failed to find base64 content");
        return false;
    }
    StringBuffer body(lf + 1);
    if (std::strchr(body.getString(), ':')) {
        body.replaceAll("\r\n", "\n");
        const char *blank = std::strstr(body.getString(), "\n\n");
        if (!blank) {
            log().logError("Failed to find base64 content after header");
            return false;
        }
        body.setString(StringBuffer(blank + 2).getString());
    }
    body.chopAtFirstChar('-');
    DataBuffer der;
    if (!ContentCoding::decodeBase64ToDb(body.getString(), body.getSize(), der) || der.getSize() == 0)
        return false;
    return der.saveToFile(derPath.getUtf8(), &log());
}
