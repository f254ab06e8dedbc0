#pragma once
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace velmora::platform {

// One sentence of the table: the words the application would say on a Mac, and what it says here.
// "{}" marks a value filled in at run time; both sides carry the same marks in the same order.
struct LinuxWordingEntry {
    std::string_view from;
    std::string_view to;
};

// The one reviewed table of texts that would tell a Linux user something false about their own
// machine ("this Mac", the LiteRT runtime, Apple's settings panes and apps), whole sentences in and
// whole sentences out. Every other text passes unchanged; texts about another device's data (a
// Messages database copied from a Mac, an iPhone) keep their words and are not listed.
std::span<const LinuxWordingEntry> linuxWordingTable();

// The sentence as this computer says it; a sentence not in the table comes back unchanged.
std::string linuxWording(std::string_view sentence);

// A templated sentence: the template is looked up, then each "{}" takes the next value.
std::string linuxWording(std::string_view sentenceTemplate, std::initializer_list<std::string_view> values);

}  // namespace velmora::platform
