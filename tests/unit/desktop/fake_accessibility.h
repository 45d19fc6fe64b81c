// An accessibility tree made of plain records for unit tests: nodes with names, values,
// roles, states and places, and a journal of the actions done on them ("do OK",
// "focus Name", "value Name=text").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/accessibility.h"
#include "platform/drawn_text.h"
#include "values/unicode.h"

namespace vesk::testing {

struct FakeNode {
  std::u16string name;
  std::uint32_t role = 0;
  std::uint32_t state = 0;
  std::optional<platform::ScreenRect> place;
  std::u16string value;
  std::u16string description;
  bool actionFails = false;
  std::vector<std::shared_ptr<FakeNode>> children;
  // A node that lists a copy of itself as its child, without end.
  bool endless = false;
};

using NodePtr = std::shared_ptr<FakeNode>;

inline NodePtr Node(std::u16string name, std::uint32_t role, std::uint32_t state = 0,
                    std::optional<platform::ScreenRect> place = std::nullopt,
                    std::vector<NodePtr> children = {}) {
  auto node = std::make_shared<FakeNode>();
  node->name = std::move(name);
  node->role = role;
  node->state = state;
  node->place = place;
  node->children = std::move(children);
  return node;
}

class FakeElement final : public platform::AccessibleElement {
 public:
  FakeElement(NodePtr node, std::vector<std::string>& journal)
      : node_(std::move(node)), journal_(journal) {}
  std::u16string Name() override { return node_->name; }
  std::u16string Value() override { return node_->value; }
  std::u16string Description() override { return node_->description; }
  std::uint32_t Role() override { return node_->role; }
  std::uint32_t State() override { return node_->state; }
  std::optional<platform::ScreenRect> Location() override { return node_->place; }
  std::vector<std::unique_ptr<platform::AccessibleElement>> Children() override {
    std::vector<std::unique_ptr<platform::AccessibleElement>> children;
    if (node_->endless)
      children.push_back(std::make_unique<FakeElement>(node_, journal_));
    for (const NodePtr& child : node_->children)
      children.push_back(std::make_unique<FakeElement>(child, journal_));
    return children;
  }
  bool DoDefaultAction() override {
    journal_.push_back("do " + values::Utf16ToUtf8(node_->name));
    return !node_->actionFails;
  }
  bool TakeFocus() override {
    journal_.push_back("focus " + values::Utf16ToUtf8(node_->name));
    return true;
  }
  bool SetValue(std::u16string_view value) override {
    journal_.push_back("value " + values::Utf16ToUtf8(node_->name) + "=" +
                       values::Utf16ToUtf8(value));
    node_->value = std::u16string(value);
    return true;
  }

 private:
  NodePtr node_;
  std::vector<std::string>& journal_;
};

// Trees by window, and the node at a point.
class FakeAccessibility final : public platform::Accessibility {
 public:
  std::vector<std::pair<platform::WindowHandle, NodePtr>> trees;
  // Java windows' trees, and the context at a point of one.
  std::vector<std::pair<platform::WindowHandle, NodePtr>> javaTrees;
  NodePtr atPoint;
  NodePtr javaAtPoint;
  std::vector<std::string> journal;

  bool Available() override { return true; }
  std::unique_ptr<platform::AccessibleElement> FromWindow(platform::WindowHandle window) override {
    for (const auto& [handle, root] : trees) {
      if (handle == window)
        return std::make_unique<FakeElement>(root, journal);
    }
    return nullptr;
  }
  std::unique_ptr<platform::AccessibleElement> FromPoint(platform::ScreenPoint point) override {
    journal.push_back("point " + std::to_string(point.x) + "," + std::to_string(point.y));
    return atPoint ? std::make_unique<FakeElement>(atPoint, journal) : nullptr;
  }
  std::unique_ptr<platform::AccessibleElement> JavaFromWindow(
      platform::WindowHandle window) override {
    for (const auto& [handle, root] : javaTrees) {
      if (handle == window)
        return std::make_unique<FakeElement>(root, journal);
    }
    return nullptr;
  }
  std::unique_ptr<platform::AccessibleElement> JavaAtPoint(platform::WindowHandle window,
                                                           platform::ScreenPoint) override {
    for (const auto& [handle, root] : javaTrees) {
      if (handle == window && javaAtPoint)
        return std::make_unique<FakeElement>(javaAtPoint, journal);
    }
    return nullptr;
  }
  std::u16string RoleText(std::uint32_t role) override {
    return u"role" + values::Utf8ToUtf16(std::to_string(role));
  }
  std::u16string StateText(std::uint32_t bit) override {
    return u"state" + values::Utf8ToUtf16(std::to_string(bit));
  }
};

}  // namespace vesk::testing

namespace vesk::testing {

// A system without accessibility and drawn-text capture.
class NoAccessibility final : public platform::Accessibility {
 public:
  bool Available() override { return false; }
  std::unique_ptr<platform::AccessibleElement> FromWindow(platform::WindowHandle) override {
    return nullptr;
  }
  std::unique_ptr<platform::AccessibleElement> FromPoint(platform::ScreenPoint) override {
    return nullptr;
  }
  std::unique_ptr<platform::AccessibleElement> JavaFromWindow(platform::WindowHandle) override {
    return nullptr;
  }
  std::unique_ptr<platform::AccessibleElement> JavaAtPoint(platform::WindowHandle,
                                                           platform::ScreenPoint) override {
    return nullptr;
  }
  std::u16string RoleText(std::uint32_t) override { return {}; }
  std::u16string StateText(std::uint32_t) override { return {}; }
};

class NoDrawnText final : public platform::DrawnText {
 public:
  bool Available() override { return false; }
  std::u16string Capture(platform::WindowHandle, platform::ScreenPoint, std::u16string_view,
                         const std::function<bool()>&) override {
    return {};
  }
};

}  // namespace vesk::testing
