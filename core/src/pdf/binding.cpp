#include "pdf/binding.h"

#include <dlfcn.h>
#include <fmt/format.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "util/diag.h"

namespace vantorel::pdf {
namespace {

constexpr const char* kLibraryName = "libpdfium.so";

std::mutex& pdf_lock() {
  static std::mutex m;
  return m;
}

// Whether this thread holds the PDF lock. The engine is not reentrant and the lock is not
// recursive: a second binding on the same thread would wait on itself forever.
thread_local bool tls_bound = false;

// The live bindings, counted under the lock: the engine is initialised by the first and
// destroyed by the last, so a document held open between uses outlives other bindings.
unsigned g_bindings = 0;

std::string last_dl_error(const char* fallback) {
  const char* e = dlerror();
  return e ? e : fallback;
}

template <class F>
bool resolve(void* handle, const char* name, F& slot) {
  void* p = dlsym(handle, name);
  if (!p) return false;
  slot = reinterpret_cast<F>(p);
  return true;
}

struct Opened {
  void* handle;
  std::unique_ptr<Api> api;
};

[[nodiscard]] Result<Opened> open_library(const std::string& file) {
  dlerror();
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return fail(last_dl_error("cannot open library"));
  auto api = std::make_unique<Api>();
#define VT_PDFIUM_RESOLVE(ret, name, params)                    \
  if (!resolve(handle, #name, api->name)) {                     \
    std::string why = last_dl_error("missing function " #name); \
    dlclose(handle);                                            \
    return fail(why);                                           \
  }
  VT_PDFIUM_FUNCTIONS(VT_PDFIUM_RESOLVE)
#undef VT_PDFIUM_RESOLVE
  return Opened{handle, std::move(api)};
}

std::string library_folder() {
  if (auto dir = diag::env("VANTOREL_PDFIUM_DIR")) return *dir;
  return VT_PDFIUM_DEV_DIR;
}

}  // namespace

void Binding::CloseLibrary::operator()(void* handle) const { dlclose(handle); }

Binding::Binding(std::unique_ptr<void, CloseLibrary> library, std::unique_ptr<Api> api)
    : library_(std::move(library)), api_(std::move(api)) {
  pdf_lock().lock();
  tls_bound = true;
  if (g_bindings++ == 0) api_->FPDF_InitLibrary();
}

Binding::~Binding() {
  if (!api_) return;  // moved from
  hold();
  if (--g_bindings == 0) api_->FPDF_DestroyLibrary();
  tls_bound = false;
  pdf_lock().unlock();
}

// Whether the lock is held is asked of this thread, never of the binding: two threads may
// share an open document, each waiting for the other's use to end.
void Binding::release() {
  if (!tls_bound) return;
  tls_bound = false;
  pdf_lock().unlock();
}

bool Binding::hold() {
  if (tls_bound) return false;
  pdf_lock().lock();
  tls_bound = true;
  return true;
}

Binding::Use::Use(Binding& binding) : binding_(binding), took_(binding.hold()) {}

Binding::Use::~Use() {
  if (took_) binding_.release();
}

Result<Binding> bind() {
  if (tls_bound) return fail("pdfium bind failed: this thread already holds the PDF engine");
  const auto in_folder = std::filesystem::path(library_folder()) / kLibraryName;
  auto opened = open_library(in_folder.string());
  if (!opened) {
    auto bare = open_library(kLibraryName);
    // A library that is there but unusable (a function missing) says more than the search by name.
    std::error_code ec;
    if (!bare) return fail("pdfium bind failed: " + (std::filesystem::exists(in_folder, ec) ? opened : bare).error());
    opened = std::move(bare);
  }
  // Loading and resolving happen before the lock; the constructor takes it.
  return Binding(std::unique_ptr<void, Binding::CloseLibrary>(opened->handle), std::move(opened->api));
}

std::string describe_error(unsigned long code) {
  switch (code) {
    case 0:
      return "no error reported";
    case 1:
      return "unknown error";
    case 2:
      return "file not found or could not be opened";
    case 3:
      return "file not in PDF format or corrupted";
    case 4:
      return "password required or incorrect password";
    case 5:
      return "unsupported security scheme";
    case 6:
      return "page not found or content error";
    default:
      return fmt::format("engine error {}", code);
  }
}

// --- documents ---

// The form-fill callbacks the engine may call; all left empty (version 1 of the struct).
struct Document::FormInfo {
  int version = 1;
  void* callbacks[40] = {};
};

Document::Document(const Api* api, fpdf::Doc doc) : api_(api), doc_(doc) {}

Document::Document(Document&& o) noexcept
    : api_(o.api_),
      doc_(std::exchange(o.doc_, nullptr)),
      form_info_(std::move(o.form_info_)),
      form_(std::exchange(o.form_, nullptr)) {}

Document::~Document() {
  if (form_) api_->FPDFDOC_ExitFormFillEnvironment(form_);
  if (doc_) api_->FPDF_CloseDocument(doc_);
}

namespace {
std::atomic<uint64_t> g_loads{0};
}  // namespace

uint64_t Document::loads() { return g_loads.load(); }

Result<Document> Document::open(const Binding& binding, ByteView bytes) {
  const Api& api = binding.api();
  ++g_loads;
  static const uint8_t kNone = 0;
  const void* data = bytes.empty() ? &kNone : bytes.data();
  fpdf::Doc doc = api.FPDF_LoadMemDocument64(data, bytes.size(), nullptr);
  if (!doc) return fail(describe_error(api.FPDF_GetLastError()));
  Document out(&api, doc);
  out.form_info_ = std::make_unique<FormInfo>();
  fpdf::Form form = api.FPDFDOC_InitFormFillEnvironment(doc, out.form_info_.get());
  if (form && api.FPDF_GetFormType(doc) != 0) {
    out.form_ = form;
  } else {
    if (form) api.FPDFDOC_ExitFormFillEnvironment(form);
    out.form_info_.reset();
  }
  return out;
}

uint16_t Document::page_count() const {
  int n = api_->FPDF_GetPageCount(doc_);
  if (n <= 0) return 0;
  return n > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(n);
}

// --- pages ---

Result<Page> Page::open(const Document& doc, uint16_t index) {
  fpdf::Pg page = doc.api().FPDF_LoadPage(doc.handle(), index);
  if (page) return Page(&doc.api(), page);
  uint16_t count = doc.page_count();
  if (index >= count) return fail(fmt::format("no such page (the document has {})", count));
  return fail("page could not be loaded");
}

Page::Page(Page&& o) noexcept : api_(o.api_), page_(std::exchange(o.page_, nullptr)) {}

Page::~Page() {
  if (page_) api_->FPDF_ClosePage(page_);
}

float Page::width() const { return api_->FPDF_GetPageWidthF(page_); }
float Page::height() const { return api_->FPDF_GetPageHeightF(page_); }

uint8_t Page::rotation() const {
  int r = api_->FPDFPage_GetRotation(page_);
  return r >= 0 && r <= 3 ? static_cast<uint8_t>(r) : 0;
}

namespace {
std::atomic<uint64_t> g_text_loads{0};
}  // namespace

uint64_t TextPage::loads() { return g_text_loads.load(); }

std::optional<TextPage> TextPage::open(const Page& page) {
  ++g_text_loads;
  fpdf::Text text = page.api().FPDFText_LoadPage(page.handle());
  if (!text) return std::nullopt;
  return TextPage(&page.api(), text);
}

TextPage::TextPage(TextPage&& o) noexcept : api_(o.api_), text_(std::exchange(o.text_, nullptr)) {}

TextPage::~TextPage() {
  if (text_) api_->FPDFText_ClosePage(text_);
}

}  // namespace vantorel::pdf
