// The page's web client: the browser's fetch. A reply comes back through the event loop, which
// hands it to the engine before the next frame.
#include <emscripten.h>

#include <cstdlib>

#include "engine/http.h"

// Called by the page's script with a request's answer.
extern "C" EMSCRIPTEN_KEEPALIVE void mirajion_http_arrived(int id, int status, const char* body,
                                                           const char* error) {
  eng::http::detail::arrived(id, eng::http::Reply{status, body ? body : "", error ? error : ""});
}

namespace {

// clang-format off
EM_JS(void, fetchInBackground,
      (int id, const char* method, const char* url, const char* body, double seconds), {
  const options = {method: UTF8ToString(method), cache: "no-store"};
  const text = UTF8ToString(body);
  if (text.length) {
    options.body = text;
    options.headers = {"Content-Type": "application/json"};
  }
  const done = (status, reply, error) => ccall("mirajion_http_arrived", null,
      ["number", "number", "string", "string"], [id, status, reply, error]);
  if (typeof AbortController !== "undefined") {
    const controller = new AbortController();
    options.signal = controller.signal;
    setTimeout(() => controller.abort(), seconds * 1000);
  }
  fetch(UTF8ToString(url), options)
      .then((r) => r.text().then((t) => done(r.status, t, "")))
      .catch((e) => done(0, "", String(e && e.message ? e.message : e)));
});

EM_JS(char*, pageBoardText, (), {
  const meta = document.querySelector('meta[name="mirajion-board"]');
  const text = meta && meta.content ? meta.content : location.origin;
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});
// clang-format on

}  // namespace

namespace eng::http {

std::string pageBoard() {
  char* text = pageBoardText();
  std::string out = text ? text : "";
  std::free(text);
  return out;
}

}  // namespace eng::http

namespace eng::http::detail {

void start(int id, const std::string& method, const std::string& url, const std::string& body,
           double seconds) {
  fetchInBackground(id, method.c_str(), url.c_str(), body.c_str(), seconds);
}

void stopAll() {}

}  // namespace eng::http::detail
