#include "estimate/fieldlabels.h"

#include <array>
#include <utility>

namespace estimate {

std::string LineFieldLabel(std::string_view field, std::string_view bunMei1, std::string_view bunMei2) {
    const std::array<std::pair<std::string_view, std::string_view>, 2> groups = {
        {{"1", bunMei1}, {"2", bunMei2}}};
    for (const auto& [digit, name] : groups) {
        if (name.empty()) {
            continue;
        }
        if (field == std::string("fEKei") + std::string(digit)) {
            return std::string(name);
        }
        if (field == std::string("fEGen") + std::string(digit)) {
            return std::string(name) + "原価";
        }
    }
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kLabels = {{
        {"fMSu", "見積数"},
        {"fGSu", "原価数"},
        {"fMTan", "単　価"},
        {"fMGen", "原　価"},
        {"fKin", "金  額"},
        {"fTeiTan", "定　価"},
        {"fHinsyu", "品種"},
        {"fHatCD", "発注"},
    }};
    for (const auto& [name, label] : kLabels) {
        if (name == field) {
            return std::string(label);
        }
    }
    return {};
}

}  // namespace estimate
