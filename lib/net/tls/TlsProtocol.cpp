/*
 * Manages the lifetime of a connection's handshake messages, cipher parameter sets, secrets and
 * keys. resetState tears them down in one pass and can build new parameter sets; the destructor
 * runs the same pass without rebuilding. Parameter sets start in the pending slots, and
 * installCurrent moves one into use, taking over its ownership. Methods that take the lock call
 * one another while holding it, so it has to be re-entrant.
 */
#include "net/tls/TlsProtocol.h"

#include <initializer_list>
#include <new>

#include "core/log/LogBase.h"
#include "core/platform/Psdk.h"
#include "crypto/dh/ZandrelDh.h"
#include "crypto/ec/ZdEccKey.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "net/tls/TlsCertificateMessages.h"
#include "net/tls/TlsHelloMessages.h"
#include "net/tls/TlsKeyExchangeMessages.h"
#include "net/tls/TlsSecurityParams.h"
#include "net/tls/TlsSettings.h"
#include "pki/api/SharedCertChain.h"
#include "text/ZdStringTable.h"

namespace {

// Gives up one reference and empties the slot, so a second teardown finds nothing to release.
template <class T> void releaseRef(T *&p)
{
    if (p)
        p->release();
    p = nullptr;
}

void deleteSet(TlsSecurityParams *&p)
{
    delete p;
    p = nullptr;
}

} // namespace

TlsProtocol::TlsProtocol() : m_cipherSuite(TlsCipherSuites::empty())
{
    createParams();
    m_acceptableCaNames = _zdStringTable::createNew();
}

TlsProtocol::~TlsProtocol()
{
    LogNull log;
    // No new parameter sets are asked for here, since nothing would free them afterwards.
    resetState(false, true, log);
}

void TlsProtocol::createParams()
{
    m_pendingReadParams = TlsSecurityParams::createNew();
    m_pendingWriteParams = TlsSecurityParams::createNew();
    m_currentReadParams = TlsSecurityParams::createNew();
    m_currentWriteParams = TlsSecurityParams::createNew();
}

void TlsProtocol::deleteParams()
{
    deleteSet(m_pendingReadParams);
    deleteSet(m_pendingWriteParams);
    deleteSet(m_currentReadParams);
    deleteSet(m_currentWriteParams);
}

void TlsProtocol::releaseHandshakeMessages()
{
    TlsProtocolLock lock(*this);
    releaseRef(m_serverHello);
    releaseRef(m_serverHelloDone);
    releaseRef(m_serverCertificates);
    releaseRef(m_certificateRequest);
    releaseRef(m_serverKeyExchange);
    releaseRef(m_serverFinished);
    releaseRef(m_clientCertificates);
    releaseRef(m_clientHello);
    releaseRef(m_clientKeyExchange);
    releaseRef(m_clientFinished);
}

bool TlsProtocol::checkParamTags()
{
    TlsProtocolLock lock(*this);
    bool allValid = true;
    // Empty slots are skipped, and the loop goes on after a bad tag so that each damaged set is
    // reported.
    for (const TlsSecurityParams *set : {m_pendingReadParams, m_pendingWriteParams, m_currentReadParams,
                                         m_currentWriteParams}) {
        if (set && !set->hasValidObjectTag()) {
            Psdk::corruptObjectHook(0);
            allValid = false;
        }
    }
    return allValid;
}

void TlsProtocol::resetState(bool newParams, bool resetCaNames, LogBase &log)
{
    TlsProtocolLock lock(*this);
    // The tags have to be checked while the sets still exist; deleteParams below empties the
    // slots.
    checkParamTags();
    releaseHandshakeMessages();
    // m_minRsaKeySize is not reset, so ensureTlsSettings can later build new settings with the
    // same limit.
    releaseRef(m_tlsSettings);
    if (resetCaNames) {
        delete m_acceptableCaNames;
        m_acceptableCaNames = nullptr;
    }
    m_preMasterSecret.secureClear();
    m_masterSecret.secureClear();
    deleteParams();
    clearHandshakeQueue();
    delete m_dh;
    m_dh = nullptr;
    delete m_eccKey;
    m_eccKey = nullptr;
    releaseRef(m_serverCertChain);
    clearClientCertChain(log);
    m_sessionResumed = false;
    m_closeNotifyReceived = false;
    m_ccsReceived = false;
    m_ccsValue = 0;
    m_appDataTarget = nullptr;
    m_handshakeComplete = false;
    m_peerFinishedVerified = false;
    m_holdRecords = false;
    m_heldRecords.secureClear();
    m_alertLevel = 0;
    m_alertDescription = 0;
    // Without newParams the four slots stay null until ensureSecurityParams or another reset fills
    // them.
    if (newParams) {
        createParams();
        if (resetCaNames)
            m_acceptableCaNames = _zdStringTable::createNew();
    }
}

bool TlsProtocol::ensureTlsSettings()
{
    TlsProtocolLock lock(*this);
    if (!m_tlsSettings) {
        // Born holding its one reference.
        auto *settings = new (std::nothrow) _clsTls();
        if (!settings)
            return false;
        settings->setMinRsaKeySize(m_minRsaKeySize);
        m_tlsSettings = settings;
    }
    return true;
}

void TlsProtocol::ensureSecurityParams(LogBase &log)
{
    TlsProtocolLock lock(*this);
    // Only the current slots are tested, because a pending one is normally null once its set has
    // been installed. The repair is a full reset: messages and secrets go too, while the
    // acceptable CA names are kept.
    if (!m_currentReadParams || !m_currentWriteParams)
        resetState(true, false, log);
}

void TlsProtocol::installCurrent(TlsSecurityParams *&current, TlsSecurityParams *&pending, TlsSecurityParams *params)
{
    TlsProtocolLock lock(*this);
    // Installing the set already in use must stop here: going on would delete it and then store
    // the dangling pointer. Its sequence number also keeps counting.
    if (params == current)
        return;
    // The set is handed over: the pending slot no longer owns it.
    if (params == pending)
        pending = nullptr;
    delete current;
    current = params;
    // A newly installed set numbers its records from the start. Null is accepted and just leaves
    // the current slot empty.
    if (params)
        params->resetSeqNum();
}

void TlsProtocol::setCurrentWriteParams(TlsSecurityParams *params)
{
    installCurrent(m_currentWriteParams, m_pendingWriteParams, params);
}

void TlsProtocol::setCurrentReadParams(TlsSecurityParams *params)
{
    installCurrent(m_currentReadParams, m_pendingReadParams, params);
}
