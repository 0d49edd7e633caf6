#pragma once

#include <cstdint>
#include <span>

namespace help {

/// A context number of the help file and the page it opens.
struct HelpTopic {
    std::uint32_t context;
    const char* page; ///< path inside the help file, without the leading "/"
};

/// Every context number the help file answers, in number order.
std::span<const HelpTopic> HelpTopics();

/// The page a context number opens; nullptr for a number the help file does not know.
const char* HelpTopicPage(std::uint32_t context);

} // namespace help
