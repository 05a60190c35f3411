// The chunk steps and the source-to-output operations of the cipher framework.
#include <memory>
#include <new>

#include "core/log/LogBase.h"
#include "crypto/cipher/CipherPadding.h"
#include "crypto/cipher/Crypt.h"
#include "os/io/DataSource.h"
#include "os/io/Output.h"

using namespace zandrel::crypto;

namespace {

// Encrypts or decrypts the held-back bytes and the input in whole segment
// units, keeping the rest in the context for the next chunk.
template <class Segment>
bool chunkBody(_zdCryptContext *ctx, uint32_t unit, DataBuffer &in, const char *savedTooLarge,
               const char *inputTooShort, LogBase &log, Segment segment)
{
    // Between calls pending holds less than one unit. With a unit of 16, 5 bytes pending and 30
    // coming in, 11 bytes complete the first unit, 16 go straight from the input, and the last 3
    // become the new pending bytes.
    DataBuffer &pending = ctx->m_pending;
    uint32_t used = 0;
    if (pending.getSize() >= unit) {
        log.logError(savedTooLarge);
        return false;
    }
    // The callers come here only when pending and input together reach a unit, so need can't
    // exceed the input size; the check guards that precondition.
    if (pending.getSize()) {
        uint32_t need = unit - pending.getSize();
        if (in.getSize() < need) {
            log.logError(inputTooShort);
            return false;
        }
        pending.append(in.getData(), need);
        used = need;
        // If the segment fails, pending keeps its full unit, so a further call on the same context
        // stops at the size check above.
        if (!segment(pending.getData(), pending.getSize()))
            return false;
        pending.clearData();
    }
    uint32_t rest = in.getSize() - used;
    uint32_t whole = rest - rest % unit;
    // The remainder is stored before the whole units are processed. That works because pending was
    // emptied above, and segment reads the input buffer, not pending.
    if (rest % unit)
        pending.append(in.getData() + used + whole, rest % unit);
    // No whole unit may be left once pending has been completed: 5 pending and 12 new bytes leave
    // only 1, which is a success with nothing more to process.
    return whole == 0 || segment(in.getData() + used, whole);
}

// Reads until the source gives bytes or ends; out is empty only at the end.
bool readNonEmpty(DataSource &src, unsigned char *buf, uint32_t max, DataBuffer &out, ProgressMonitor *pm,
                  LogBase &log)
{
    out.clearData();
    while (!src.checkEndOfStream()) {
        uint32_t n = 0;
        if (!src.readSourceWithMonitor(buf, max, n, pm, log)) {
            log.logError("Failed to read next chunk from data source");
            return false;
        }
        // A read that succeeds with zero bytes is not the end of the data, so the loop asks again
        // until checkEndOfStream says so.
        if (n)
            return out.append(buf, n);
    }
    return true;
}

// A streamed ChaCha20-Poly1305 message, short or long, ends in its 16-byte
// tag (one-shot encryption leaves it in the settings only): the last 16
// bytes read are always held back from decryption, so once the source ends
// tail holds the tag.
bool holdBackTag(DataBuffer &cur, DataBuffer &tail)
{
    // The bytes held back earlier come before the new ones in the stream, so they go in front.
    // With 16 held and 10 read, the joined 26 bytes give up their first 10 for decryption and the
    // last 16 are held again.
    if (!cur.insertAt(0, tail.getData(), tail.getSize()))
        return false;
    // With fewer than 16 bytes in all, everything is held back and cur ends up empty.
    uint32_t keep = cur.getSize() < 16 ? cur.getSize() : 16;
    tail.clearData();
    if (!tail.append(cur.getData() + cur.getSize() - keep, keep))
        return false;
    cur.shorten(keep);
    return true;
}

} // namespace

// Appends to out whatever can be encrypted now. Input that does not fill a segment unit waits in
// ctx->m_pending, so calls for one message must share the context and come in order, with final
// set on the last.
bool _zdCrypt::encryptChunk(_zdCryptContext *ctx, _zdSymSettings &settings, bool final, DataBuffer &in,
                            DataBuffer &out, LogBase &log)
{
    // Empty input has nothing to do unless held-back bytes must be finished or an AEAD mode still
    // has to process its final chunk. In other modes an empty final chunk with nothing pending
    // therefore adds no padding, so the last call should carry data.
    if (in.getSize() == 0 && !settings.isAeadMode() && (!final || ctx->m_pending.getSize() == 0))
        return true;
    if (m_algorithmId == kCipherNone)
        return out.appendDb(in);
    if (final) {
        if (ctx->m_pending.getSize() == 0)
            return encryptFinalChunk(ctx, settings, in, out, log);
        // The final step needs the held-back bytes and the new ones as one run, since padding
        // depends on their joint length. Pending is cleared even on failure.
        ctx->m_pending.appendDb(in);
        bool ok = encryptFinalChunk(ctx, settings, ctx->m_pending, out, log);
        ctx->m_pending.clearData();
        return ok;
    }
    if (ctx->m_pending.getSize() + in.getSize() < m_segmentUnit)
        return ctx->m_pending.appendDb(in);
    return chunkBody(ctx, m_segmentUnit, in, "Internal error: Saved data larger than a single encryption block.",
                     "Internal error: inData not large enough.", log, [&](const unsigned char *p, uint32_t n) {
                         return encryptSegment(ctx, settings, p, n, out, log);
                     });
}

// Pads in within the caller's own buffer, encrypts it, makes the tag where the mode has one, and
// then takes the padding off in again.
bool _zdCrypt::encryptFinalChunk(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                                 LogBase &log)
{
    int mode = settings.m_cipherMode;
    if (in.getSize() == 0 && !settings.isAeadMode() && !usesPadding(settings))
        return true;
    if (m_algorithmId == kCipherNone)
        return out.appendDb(in);
    // Both sizes are noted before padding: in is about to grow, and out may already hold output
    // from before this call.
    uint32_t inSize = in.getSize(), outStart = out.getSize();
    if (m_blockSize > 1 && !padInput(settings, in, log))
        return false;
    bool ok = encryptSegment(ctx, settings, in.getData(), in.getSize(), out, log);
    if (ok && mode == kModeGcm && !gcm_encrypt_finalize(ctx, settings, log)) {
        log.logError("gcm_encrypt_finalize failed.");
        ok = false;
    }
    if (ok && mode == kModeChaChaPoly) {
        if (!aead_encrypt_finalize(ctx, settings, log)) {
            log.logError("aead_encrypt_finalize failed.");
            ok = false;
        } else {
            // Here the tag becomes part of the output, whereas the GCM step is not given out and
            // so cannot add to it.
            out.appendDb(settings.m_authTag);
        }
    }
    // CFB and OFB output is as long as the input, but the block cipher was fed whole blocks. For
    // 20 bytes padded to 32, the surplus 12 are dropped.
    if (settings.isCfbOrOfb() && m_blockSize > 1 && out.getSize() - outStart > inSize)
        out.shorten(out.getSize() - outStart - inSize);
    if (in.getSize() > inSize)
        in.shorten(in.getSize() - inSize);
    return ok;
}

bool _zdCrypt::decryptChunk(_zdCryptContext *ctx, _zdSymSettings &settings, bool final, DataBuffer &in,
                            DataBuffer &out, LogBase &log)
{
    LogContextExitor ctxLog(log, "decryptChunk", log.m_verboseLogging);
    // Padding is removed only in the final chunk, so the last block has to arrive with final set
    // or still be pending then. runSourceToOutput ensures this by reading one chunk ahead.
    if (in.getSize() == 0 && !settings.isAeadMode() && (!final || ctx->m_pending.getSize() == 0))
        return true;
    if (m_algorithmId == kCipherNone)
        return out.appendDb(in);
    if (final) {
        if (log.m_verboseLogging)
            log.logInfo("Decrypting the final chunk...");
        if (ctx->m_pending.getSize() == 0)
            return decryptFinalChunk(ctx, settings, in, out, log);
        ctx->m_pending.appendDb(in);
        bool ok = decryptFinalChunk(ctx, settings, ctx->m_pending, out, log);
        ctx->m_pending.clearData();
        return ok;
    }
    if (ctx->m_pending.getSize() + in.getSize() < m_segmentUnit) {
        if (log.m_verboseLogging)
            log.logInfo("Not enough accumulated input for a single block...");
        return ctx->m_pending.appendDb(in);
    }
    return chunkBody(ctx, m_segmentUnit, in, "Internal error: Saved data larger than a single decryption block.",
                     "Internal error -- inData not large enough.", log, [&](const unsigned char *p, uint32_t n) {
                         return decryptSegment(ctx, settings, p, n, out, log);
                     });
}

// Decrypts the last bytes and then does what the mode calls for: the GCM tag check, the cut to
// input length for CFB and OFB, or unpadding. The ChaCha20-Poly1305 tag is not checked here;
// runSourceToOutput does that afterwards.
bool _zdCrypt::decryptFinalChunk(_zdCryptContext *ctx, _zdSymSettings &settings, DataBuffer &in, DataBuffer &out,
                                 LogBase &log)
{
    LogContextExitor ctxLog(log, "decryptFinalChunk", log.m_verboseLogging);
    if (in.getSize() == 0 && !settings.isAeadMode()) {
        if (log.m_verboseLogging)
            log.logInfo("Zero input bytes for final chunk.");
        return true;
    }
    if (m_algorithmId == kCipherNone)
        return out.appendDb(in);
    uint32_t inSize = in.getSize(), outStart = out.getSize();
    if (settings.isCfbOrOfb() && m_blockSize > 1 && !zeroFillLastBlock(settings, in, log))
        return false;
    bool ok = decryptSegment(ctx, settings, in.getData(), in.getSize(), out, log);
    // The filler is taken off the caller's buffer before the result is looked at, so in gets its
    // length back on failure too.
    if (in.getSize() > inSize)
        in.shorten(in.getSize() - inSize);
    if (!ok)
        return false;
    // The decrypted bytes are already in out when the tag is checked, so only the return value
    // tells whether they may be used.
    if (settings.m_cipherMode == kModeGcm)
        return gcm_decrypt_finalize(ctx, settings, log);
    if (settings.isCfbOrOfb()) {
        if (out.getSize() - outStart > inSize)
            out.shorten(out.getSize() - outStart - inSize);
        return true;
    }
    return unpadOutput(settings, out, outStart, log);
}

bool _zdCrypt::encryptSourceToOutput(_zdSymSettings &settings, DataSource &src, _zdOutput &out, ProgressMonitor *pm,
                                     LogBase &log)
{
    LogContextExitor ctxLog(log, "encryptSourceToOutput");
    return runSourceToOutput(true, settings, src, out, pm, log);
}

bool _zdCrypt::decryptSourceToOutput(_zdSymSettings &settings, DataSource &src, _zdOutput &out, ProgressMonitor *pm,
                                     LogBase &log)
{
    LogContextExitor ctxLog(log, "decryptSourceToOutput");
    return runSourceToOutput(false, settings, src, out, pm, log);
}


// Prepares the context for chunked work. initCrypt has to run first because GCM setup derives its
// hash key by encrypting a block with the keyed cipher. Other modes than the two below need no
// further step.
bool _zdCrypt::startChunks(bool encrypting, _zdCryptContext *ctx, _zdSymSettings &settings, LogBase &log)
{
    if (!initCrypt(encrypting, settings, ctx, log))
        return false;
    if (settings.m_cipherMode == kModeGcm) {
        if (encrypting ? gcm_encrypt_setup(ctx, settings, log) : gcm_decrypt_setup(ctx, settings, log))
            return true;
        log.logError(encrypting ? "gcm_encrypt_setup failed." : "gcm_decrypt_setup failed.");
        return false;
    }
    if (settings.m_cipherMode == kModeChaChaPoly) {
        if (encrypting ? aead_encrypt_setup(ctx, settings, log) : aead_decrypt_setup(ctx, settings, log))
            return true;
        log.logError(encrypting ? "aead_encrypt_setup failed." : "aead_decrypt_setup failed.");
        return false;
    }
    return true;
}

// Each chunk is processed once the next read shows whether it is the last,
// so the final chunk (padding, tags) is always one that holds bytes.
bool _zdCrypt::runSourceToOutput(bool encrypting, _zdSymSettings &settings, DataSource &src, _zdOutput &out,
                                 ProgressMonitor *pm, LogBase &log)
{
    uint32_t chunk = 64000;
    std::unique_ptr<unsigned char[]> buf(new (std::nothrow) unsigned char[chunk + 64]);
    if (!buf) {
        // When the large buffer can't be had, a tenth of the size is tried; only the number of
        // reads changes, not the result.
        chunk = 6400;
        buf.reset(new (std::nothrow) unsigned char[chunk + 64]);
    }
    std::unique_ptr<_zdCryptContext> ctx(new (std::nothrow) _zdCryptContext());
    if (!buf || !ctx) {
        log.logError("Unable to allocate input buffer.");
        return false;
    }
    // The IV is loaded once, before the loop, as the context carries the chaining state from chunk
    // to chunk.
    ctx->loadIv(m_blockSize, settings);
    bool tagAtEnd = settings.m_cipherMode == kModeChaChaPoly && !encrypting;
    DataBuffer cur, next, produced, tail;
    cur.setSecure(true);
    next.setSecure(true);
    produced.setSecure(true);
    // An empty source is not an error here: cur and then next stay empty, so the first pass is
    // also the final one and takes the one-shot path.
    if (!readNonEmpty(src, buf.get(), chunk, cur, pm, log))
        return false;
    for (bool first = true;; first = false) {
        if (!readNonEmpty(src, buf.get(), chunk, next, pm, log))
            return false;
        // With full reads, 130000 bytes arrive as 64000, 64000 and 2000; the 2000 are known to be
        // final only when the read after them returns nothing.
        bool final = next.getSize() == 0;
        if (tagAtEnd && !holdBackTag(cur, tail))
            return false;
        if (tagAtEnd && final) {
            if (tail.getSize() < 16) {
                log.logError("Missing ChaCha20-Poly1305 tag at the end of the data.");
                return false;
            }
            // The tag travels in settings, since neither decryptAll nor aead_decrypt_finalize is
            // given tail.
            settings.m_authTag.clearData();
            settings.m_authTag.appendDb(tail);
        }
        produced.clearData();
        // A source that fits in one chunk goes through the one-shot calls and never uses ctx. Its
        // output is written only after the whole operation has succeeded.
        if (first && final) {
            bool ok = encrypting ? encryptAll(settings, cur, produced, log) : decryptAll(settings, cur, produced, log);
            // Like a longer stream, a short one carries its ChaCha20-Poly1305 tag at the end.
            if (ok && encrypting && settings.m_cipherMode == kModeChaChaPoly)
                ok = produced.appendDb(settings.m_authTag);
            return ok && out.writeDbWithMonitor(produced, pm, log);
        }
        // Setup waits until it is clear that there is more than one chunk, and runs just once so
        // that the chaining state is not reset.
        if (first && !startChunks(encrypting, ctx.get(), settings, log))
            return false;
        bool ok = encrypting ? encryptChunk(ctx.get(), settings, final, cur, produced, log)
                             : decryptChunk(ctx.get(), settings, final, cur, produced, log);
        // The tag is checked before the last chunk is written, so a mismatch keeps that chunk out
        // of the output.
        if (ok && tagAtEnd && final)
            ok = aead_decrypt_finalize(ctx.get(), settings, log);
        if (!ok) {
            log.logError(encrypting ? "Failed to encrypt data source to output..."
                                    : "Failed to decrypt data source to output...");
            return false;
        }
        // Chunks are written as they are produced. A later failure returns false with the earlier
        // ones already in out, so a caller must discard them.
        if (produced.getSize() && !out.writeDbWithMonitor(produced, pm, log))
            return false;
        if (final)
            return true;
        cur.clearData();
        cur.appendDb(next);
    }
}
