#pragma once
// A decrypted XML result handed to callers: the element, with the document that keeps it alive,
// so a caller may keep it as long as it likes. Empty when the server sent no result.

#include <memory>
#include <pugixml.hpp>

namespace nimbrel {

class LMXmlElement {
  public:
    LMXmlElement() = default;
    explicit LMXmlElement(std::shared_ptr<const pugi::xml_document> doc) : doc_(std::move(doc)) {}

    // The root element of the result, or a null node when there is none.
    pugi::xml_node element() const { return doc_ ? doc_->document_element() : pugi::xml_node(); }
    explicit operator bool() const { return static_cast<bool>(element()); }

  private:
    std::shared_ptr<const pugi::xml_document> doc_;
};

}  // namespace nimbrel
