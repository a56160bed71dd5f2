/*
 * Binds zlib's functions at run time and keeps the table in one process-wide slot. ZrZlibLoad
 * makes the slot load the library, and Load accepts it only with a complete table and the C
 * calling convention. The forwarders with zlib's names then fetch that table through Bound and
 * call the pointer of the same name. They do not trigger the loading themselves, so ZrZlibLoad has
 * to succeed before their results mean anything, and ZrZlibRelease must come after the last call.
 */
#include "base/bindings/zlib_library.h"

#include "base/bindings/library_once.h"
#include "base/files/program_library.h"

namespace {

ZrLibraryOnce<ZrZlibLibrary> zlibSlot;

// zlib's ZLIB_WINAPI flag: the exports use the WINAPI calling convention.
constexpr uLong kWinApiFlag = 0x400;

// Returns null until the binding is loaded. Each forwarder keeps the result in a local, so its
// null test and its call use the same table.
inline ZrZlibLibrary* Bound() {
    return zlibSlot.Get();
}

}  // namespace

bool ZrZlibLibrary::Load() {
    // A second call on a bound table changes nothing and reports success.
    if (module) {
        return true;
    }
    module = ZrLoadProgramLibrary(L"zrzlib.dll");
    if (!module) {
        return false;
    }
    bool complete = true;
// Inside a member function the bare name is the table's pointer, not the global forwarder. A
// missing export only turns complete false; the remaining names are still looked up, and the
// failure branch wipes them together.
#define ZR_ZLIB_BIND(name)                                                                         \
    name =                                                                                         \
        reinterpret_cast<decltype(name)>(reinterpret_cast<void*>(GetProcAddress(module, #name)));  \
    complete = complete && name != nullptr;
    ZR_ZLIB_FUNCTIONS(ZR_ZLIB_BIND)
#undef ZR_ZLIB_BIND
    if (!complete || (zlibCompileFlags() & kWinApiFlag) != 0) {
        // Reached with an export missing or the WINAPI bit set. The order of the test matters:
        // zlibCompileFlags is itself a table pointer and may be null unless complete is true.
        FreeLibrary(module);
        // The pointers lead into the library just freed, so none may survive. The null module also
        // lets Load start over on this object.
        Clear();
        return false;
    }
    return true;
}

void ZrZlibLibrary::Unload() {
    if (module) {
        FreeLibrary(module);
        Clear();
    }
}

void ZrZlibLibrary::Clear() {
    module = nullptr;
// Runs over the same list as the binding, so a function added to the table is cleared without a
// change here.
#define ZR_ZLIB_CLEAR(name) name = nullptr;
    ZR_ZLIB_FUNCTIONS(ZR_ZLIB_CLEAR)
#undef ZR_ZLIB_CLEAR
}

bool ZrZlibLoad() {
    return zlibSlot.Ensure();
}

ZrZlibLibrary* ZrZlib() {
    return Bound();
}

void ZrZlibRelease() {
    zlibSlot.Release();
}

// Declared for tests only (tests/base/bindings/binding_rearm_hooks.h).
void ZrZlibRearm() {
    zlibSlot.Rearm();
}

// Forwarders with zlib's names. Neutral values while zlib is not bound: the
// inflate family reports Z_STREAM_ERROR, checksums their start values.

const char* zlibVersion() {
    ZrZlibLibrary* z = Bound();
    return z ? z->zlibVersion() : "";
}

// The call has to go through z: a bare inflate here would name this forwarder and call itself
// without end.
int inflate(z_streamp strm, int flush) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflate(strm, flush) : Z_STREAM_ERROR;
}

int inflateEnd(z_streamp strm) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateEnd(strm) : Z_STREAM_ERROR;
}

int inflateSetDictionary(z_streamp strm, const Bytef* dictionary, uInt dictLength) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateSetDictionary(strm, dictionary, dictLength) : Z_STREAM_ERROR;
}

int inflateGetDictionary(z_streamp strm, Bytef* dictionary, uInt* dictLength) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateGetDictionary(strm, dictionary, dictLength) : Z_STREAM_ERROR;
}

int inflateSync(z_streamp strm) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateSync(strm) : Z_STREAM_ERROR;
}

int inflateCopy(z_streamp dest, z_streamp source) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateCopy(dest, source) : Z_STREAM_ERROR;
}

int inflateReset(z_streamp strm) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateReset(strm) : Z_STREAM_ERROR;
}

int inflateReset2(z_streamp strm, int windowBits) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateReset2(strm, windowBits) : Z_STREAM_ERROR;
}

int inflatePrime(z_streamp strm, int bits, int value) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflatePrime(strm, bits, value) : Z_STREAM_ERROR;
}

long inflateMark(z_streamp strm) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateMark(strm) : Z_STREAM_ERROR;
}

int inflateGetHeader(z_streamp strm, gz_headerp head) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateGetHeader(strm, head) : Z_STREAM_ERROR;
}

uLong zlibCompileFlags() {
    ZrZlibLibrary* z = Bound();
    return z ? z->zlibCompileFlags() : 0;
}

// While unbound *destLen keeps the caller's value, so only the return code tells that nothing was
// unpacked.
int uncompress(Bytef* dest, uLongf* destLen, const Bytef* source, uLong sourceLen) {
    ZrZlibLibrary* z = Bound();
    return z ? z->uncompress(dest, destLen, source, sourceLen) : Z_STREAM_ERROR;
}

int uncompress_z(Bytef* dest, z_size_t* destLen, const Bytef* source, z_size_t sourceLen) {
    ZrZlibLibrary* z = Bound();
    return z ? z->uncompress_z(dest, destLen, source, sourceLen) : Z_STREAM_ERROR;
}

int uncompress2(Bytef* dest, uLongf* destLen, const Bytef* source, uLong* sourceLen) {
    ZrZlibLibrary* z = Bound();
    return z ? z->uncompress2(dest, destLen, source, sourceLen) : Z_STREAM_ERROR;
}

int uncompress2_z(Bytef* dest, z_size_t* destLen, const Bytef* source, z_size_t* sourceLen) {
    ZrZlibLibrary* z = Bound();
    return z ? z->uncompress2_z(dest, destLen, source, sourceLen) : Z_STREAM_ERROR;
}

// 1 is the Adler-32 of no data. While unbound the running value passed in is dropped, not handed
// back.
uLong adler32(uLong adler, const Bytef* buf, uInt len) {
    ZrZlibLibrary* z = Bound();
    return z ? z->adler32(adler, buf, len) : 1;
}

uLong adler32_z(uLong adler, const Bytef* buf, z_size_t len) {
    ZrZlibLibrary* z = Bound();
    return z ? z->adler32_z(adler, buf, len) : 1;
}

// 0 is the CRC-32 of no data; as with adler32, an unbound call loses the running value.
uLong crc32(uLong crc, const Bytef* buf, uInt len) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32(crc, buf, len) : 0;
}

uLong crc32_z(uLong crc, const Bytef* buf, z_size_t len) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32_z(crc, buf, len) : 0;
}

uLong crc32_combine_op(uLong crc1, uLong crc2, uLong op) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32_combine_op(crc1, crc2, op) : 0;
}

// zlib.h's inflateInit macro expands to this call and adds the header's version text and
// sizeof(z_stream), which the bound library compares with its own.
int inflateInit_(z_streamp strm, const char* version, int stream_size) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateInit_(strm, version, stream_size) : Z_STREAM_ERROR;
}

int inflateInit2_(z_streamp strm, int windowBits, const char* version, int stream_size) {
    ZrZlibLibrary* z = Bound();
    return z ? z->inflateInit2_(strm, windowBits, version, stream_size) : Z_STREAM_ERROR;
}

// 0xFFFFFFFF cannot be a real Adler-32, since both 16-bit halves are remainders modulo 65521
// (0xFFF1). zlib returns the same value for a negative length.
uLong adler32_combine(uLong adler1, uLong adler2, z_off_t len2) {
    ZrZlibLibrary* z = Bound();
    return z ? z->adler32_combine(adler1, adler2, len2) : 0xFFFFFFFFul;
}

uLong crc32_combine(uLong crc1, uLong crc2, z_off_t len2) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32_combine(crc1, crc2, len2) : 0;
}

// The result is the operator that crc32_combine_op takes as its third argument, useful when many
// blocks share one length.
uLong crc32_combine_gen(z_off_t len2) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32_combine_gen(len2) : 0;
}

// Takes a 64-bit length for second blocks too long for z_off_t; the unbound value matches
// adler32_combine.
uLong adler32_combine64(uLong adler1, uLong adler2, z_off64_t len2) {
    ZrZlibLibrary* z = Bound();
    return z ? z->adler32_combine64(adler1, adler2, len2) : 0xFFFFFFFFul;
}

uLong crc32_combine64(uLong crc1, uLong crc2, z_off64_t len2) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32_combine64(crc1, crc2, len2) : 0;
}

uLong crc32_combine_gen64(z_off64_t len2) {
    ZrZlibLibrary* z = Bound();
    return z ? z->crc32_combine_gen64(len2) : 0;
}
