// Loads hostile JSON text and works on what the lenient parser built:
// emitting in both layouts, paths taken from the input itself, search,
// clone, array loading and a Firebase event.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/strings/XString.h"
#include "json/ClsJsonArray.h"
#include "json/ClsJsonObject.h"

namespace {

template <typename Cls>
struct Ref {
    Cls *p;
    explicit Ref(Cls *cls) : p(cls) {}
    ~Ref()
    {
        if (p)
            p->release();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    XString json;
    json.setFromUtf8N(text.data(), uint32_t(text.size()));

    Ref<ClsJsonObject> obj(ClsJsonObject::createNewCls());
    obj.p->Load(json);
    XString out;
    obj.p->Emit(out);
    obj.p->put_EmitCompact(false);
    obj.p->put_EmitCrLf(false);
    obj.p->Emit(out);

    // The input's first line doubles as a path.
    const std::string path = text.substr(0, text.find('\n')).substr(0, 64);
    XString p(path.c_str()), value("v\"\\");
    obj.p->HasMember(p);
    obj.p->StringOf(p, out);
    obj.p->SizeOfArray(p);
    obj.p->setI(1);
    obj.p->UpdateString(p, value);
    Ref<ClsJsonObject> found(obj.p->FindObjectWithMember(p));
    Ref<ClsJsonObject> copy(obj.p->Clone());
    obj.p->Emit(out);

    Ref<ClsJsonArray> arr(ClsJsonArray::createNewCls());
    arr.p->Load(json);
    arr.p->Emit(out);

    XString put("put");
    obj.p->FirebaseApplyEvent(put, json);
    obj.p->Emit(out);
    return 0;
}
