// Reading an object's groups by its group table.
#include "reader/group_table.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "krd/placement_transform.h"
#include "reader/attribute_mapping.h"
#include "reader/dxf_reader.h"
#include "reader/dxf_reader_inline.h"

namespace dxfkrd {

namespace {

// Enters an object's rules into the table of rules by code and takes them
// out again at the end of the object, so that the table, all zeros between
// objects, is never cleared as a whole.
class RuleTableEntries {
 public:
  RuleTableEntries(std::array<uint8_t, kRuleTableCodes>& table, std::span<const GroupRule> rules)
      : table_(table), rules_(rules) {
    for (int r = static_cast<int>(rules.size()) - 1; r >= 0; --r) {
      if (static_cast<uint16_t>(rules[r].code) < kRuleTableCodes) {
        table_[static_cast<std::size_t>(rules[r].code)] = static_cast<uint8_t>(r + 1);
      }
    }
  }
  ~RuleTableEntries() {
    for (const GroupRule& rule : rules_) {
      if (static_cast<uint16_t>(rule.code) < kRuleTableCodes) table_[static_cast<std::size_t>(rule.code)] = 0;
    }
  }
  RuleTableEntries(const RuleTableEntries&) = delete;
  RuleTableEntries& operator=(const RuleTableEntries&) = delete;

 private:
  std::array<uint8_t, kRuleTableCodes>& table_;
  std::span<const GroupRule> rules_;
};

// Keeps the whole of a text value beyond kMaxLineLength, when it is the
// first of its object.
[[gnu::noinline]] void KeepLongValue(ConversionState& cs, int index, GroupReadout& out) {
  if (out.longRule >= 0 && out.seen[static_cast<std::size_t>(out.longRule)] == GroupReadout::kLongValue) return;
  cs.modern.longValue.assign(cs.groupValue.data(), cs.groupValueLength);
  out.seen[static_cast<std::size_t>(index)] = GroupReadout::kLongValue;
  out.longRule = index;
  out.longText = cs.modern.longValue.c_str();
}

// Takes the current group's value; false (with the status set) when the
// rule forbids the value read.
bool TakeValue(ConversionState& cs, const GroupRule& rule, int index, GroupReadout& out) {
  switch (rule.take) {
    case Take::kLayer:
      out.integer[index] = FindLayer(cs, NameOf(cs, cs.groupValue.data()));
      break;
    case Take::kText: {
      if (cs.groupValueLength > kMaxLineLength) KeepLongValue(cs, index, out);
      const std::size_t length = ShortValueLength(cs);
      std::memcpy(out.text[index].data(), cs.groupValue.data(), length);
      out.text[index][length] = '\0';
      break;
    }
    case Take::kInteger:
      ParseIntValue(cs);
      out.integer[index] = cs.intValue;
      if (rule.negativeStatus != 0 && cs.intValue < 0) {
        cs.conversionStatus = rule.negativeStatus;
        return false;
      }
      break;
    case Take::kReal:
      ParseRealValue(cs);
      out.real[index] = cs.realValue;
      break;
    case Take::kX:
      ParseRealValue(cs);
      out.real[index] = cs.realValue * cs.unitScale + cs.offsetX;
      break;
    case Take::kY:
      ParseRealValue(cs);
      out.real[index] = cs.realValue * cs.unitScale + cs.offsetY;
      break;
    case Take::kLength:
      ParseRealValue(cs);
      out.real[index] = cs.realValue * cs.unitScale;
      break;
    case Take::kAngle:
      ParseRealValue(cs);
      out.real[index] = dxfAngleToRadians(cs.realValue);
      break;
  }
  return true;
}

}  // namespace

bool ReadObjectGroups(ConversionState& cs, std::span<const GroupRule> rules, int requiredCount,
                      uint16_t missingStatus, GroupReadout& out, int16_t stopCode) {
  if (cs.conversionStatus != 0) return false;
  const int count = static_cast<int>(rules.size());
  out.seen.fill(0);  // the first `count` are the table's; the rest unused
  // The rule of each small code, position + 1 (0: not tracked), so that a
  // group finds its rule without a scan; the first rule of a code wins.
  RuleTableEntries ruleTable(cs.ruleOfCode, rules);
  const std::array<uint8_t, kRuleTableCodes>& ruleOfCode = cs.ruleOfCode;
  for (;;) {
    ReadGroupInline(cs);
    if (cs.conversionStatus != 0) return false;
    const int16_t code = cs.groupCode;
    if (code == 0) {
      LookupKeyword(cs);
      break;
    }
    if (stopCode != 0 && code == stopCode) break;
    int i = -1;
    void (*untracked)(ConversionState&) = nullptr;
    if (static_cast<uint16_t>(code) < kRuleTableCodes) {
      i = ruleOfCode[static_cast<std::size_t>(code)] - 1;
      if (i < 0) untracked = cs.rules.untrackedGroupOfCode[static_cast<std::size_t>(code)];
    } else {
      for (int r = 0; r < count; ++r) {
        if (rules[r].code == code) {
          i = r;
          break;
        }
      }
      if (i < 0) untracked = cs.rules.untrackedGroup;
    }
    if (i < 0) {
      if (untracked == nullptr) continue;
      untracked(cs);
      // The group may have opened an embedded object read over to the end.
      if (cs.conversionStatus != 0) return false;
      if (cs.groupCode != 0) continue;
      LookupKeyword(cs);
      break;
    }
    if (out.seen[i] != 0) {
      cs.conversionStatus = rules[i].duplicateStatus.value();
      return false;
    }
    out.seen[i] = 1;
    if (!TakeValue(cs, rules[i], i, out)) return false;
  }
  if (missingStatus != 0) {
    for (int i = 0; i < requiredCount; ++i) {
      if (out.seen[i] == 0) {
        cs.conversionStatus = missingStatus;
        return false;
      }
    }
  }
  return true;
}

}  // namespace dxfkrd
