/*
 * Keeps copies of root certificates in a search-ordered list, with a set of their DN texts beside
 * it. The public operations other than shutdown go through ready, which builds the containers on
 * first use, and then take the lock and test m_entries again, since shutdown may have cleared it
 * in between. List and key set change together under that lock, because lookup trusts the set to
 * rule a name out.
 */
#include "pki/x509/RootCache.h"

#include <cstring>
#include <new>

#include "core/containers/ExtPtrArray.h"
#include "core/containers/ZdHashMap.h"
#include "core/objects/ZandrelCritSec.h"
#include "pki/x509/UnparsedCert.h"

namespace {

constexpr uint32_t kKeyBuckets = 400;
// The highest index that is not moved on a hit: index 5 stays, while index 6 goes to the front and
// pushes 0 to 5 back by one.
constexpr int32_t kStayPut = 5;

} // namespace

bool RootCache::ready()
{
    if (m_shutDown.load())
        return false;
    // Runs to its end once only, so a failed allocation is not retried and ready keeps returning
    // false.
    std::call_once(m_once, [this] {
        m_lock = new (std::nothrow) ZandrelCritSec();
        if (!m_lock)
            return;
        CritSecExitor lock(m_lock);
        m_keys = _zdHashMap::createNew(kKeyBuckets);
        m_entries = ExtPtrArray::createNew();
        if (m_entries)
            m_entries->setOwnsItems(true);
        m_initialised.store(true);
    });
    return m_initialised.load() && !m_shutDown.load() && m_lock && m_entries && m_keys;
}

bool RootCache::lookup(const char *dn, DataBuffer &out)
{
    if (!dn || !ready())
        return false;
    CritSecExitor lock(m_lock);
    if (!m_entries || !m_keys->containsKey(dn))
        return false;
    for (int32_t i = 0; i < m_entries->getSize(); ++i) {
        auto *e = static_cast<UnparsedCert *>(m_entries->elementAt(i));
        if (!e || std::strcmp(e->subjectDn.getUtf8(), dn) != 0)
            continue;
        out.append(e->der.getData(), e->der.getSize());
        // The entry moved is the first match, so roots that share a DN keep their order among
        // themselves.
        if (i > kStayPut)
            m_entries->insertAt(0, m_entries->removeAt(i));
        return true;
    }
    return false;
}

bool RootCache::hasEntries()
{
    if (!ready())
        return false;
    CritSecExitor lock(m_lock);
    return m_entries && m_entries->getSize() > 0;
}

bool RootCache::replaceAll(const ExtPtrArray &source)
{
    if (!ready())
        return false;
    CritSecExitor lock(m_lock);
    if (!m_entries)
        return false;
    // The old roots go first; a failed allocation further down leaves only the copies made so far.
    m_entries->removeAllObjects();
    m_keys->clear();
    for (int32_t i = 0; i < source.getSize(); ++i) {
        auto *src = static_cast<UnparsedCert *>(source.elementAt(i));
        if (!src)
            continue;
        auto *copy = new (std::nothrow) UnparsedCert();
        if (!copy)
            return false;
        copy->der.append(src->der.getData(), src->der.getSize());
        copy->subjectDn.copyFromX(src->subjectDn);
        m_entries->appendObject(copy);
        m_keys->insertKey(copy->subjectDn.getUtf8());
    }
    return true;
}

void RootCache::shutdown()
{
    if (m_shutDown.load() || !m_initialised.load() || !m_lock)
        return;
    // Set before the lock is taken, so that later calls turn back in ready. A cache that was never
    // built returns above without setting it.
    m_shutDown.store(true);
    {
        // The inner scope releases the lock before the lock itself is deleted.
        CritSecExitor lock(m_lock);
        ZandrelObject::deleteObject(m_entries);
        m_entries = nullptr;
        ZandrelObject::deleteObject(m_keys);
        m_keys = nullptr;
    }
    delete m_lock;
    m_lock = nullptr;
}

bool RootCache::copyAllDer(ExtPtrArray &out)
{
    if (!ready())
        return false;
    CritSecExitor lock(m_lock);
    for (int32_t i = 0; m_entries && i < m_entries->getSize(); ++i) {
        auto *e = static_cast<UnparsedCert *>(m_entries->elementAt(i));
        if (!e)
            continue;
        auto *db = new (std::nothrow) DataBuffer();
        // A buffer that did not get into out is still owned here; those appended earlier stay in
        // out.
        if (!db || !db->append(e->der.getData(), e->der.getSize()) || !out.appendObject(db)) {
            delete db;
            return false;
        }
    }
    return true;
}
