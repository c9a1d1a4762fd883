#pragma once

#include "ui/VectorDesign.h"

#include <memory>
#include <string>

namespace vdr::test
{
/** A design loaded from JSON text (UTF-8), the way the editor loads its embedded designs. */
inline std::unique_ptr<VectorDesign> loadDesign (const std::string& json, int noteOffset = 0)
{
    auto design = std::make_unique<VectorDesign> (noteOffset);
    design->loadFromJson (json.data(), json.size());
    return design;
}

/** A whole document around the given elements array and optional extra top-level members. */
inline std::string designJson (const std::string& elements, const std::string& extraMembers = {})
{
    return R"({"format":"VDRUI","schemaVersion":1,)" + (extraMembers.empty() ? std::string() : extraMembers + ",")
         + R"("elements":)" + elements + "}";
}
} // namespace vdr::test
