#pragma once
// Lets the web page read the program's state, for the browser tests: while a PageProbe lives,
// the page's Module.nimbrelProbe() answers what its function returns (JSON text). One probe at a
// time; a newer one takes the place of the older until it goes. Natively nothing reads it.

#include <functional>
#include <string>

namespace engine {

class PageProbe final {
  public:
    explicit PageProbe(std::function<std::string()> read);
    PageProbe(const PageProbe&) = delete;
    PageProbe& operator=(const PageProbe&) = delete;
    ~PageProbe();

    std::string read() const { return read_(); }

  private:
    std::function<std::string()> read_;
    PageProbe* previous_ = nullptr;
};

}  // namespace engine
