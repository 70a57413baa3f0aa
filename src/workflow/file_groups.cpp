/*
 * Reads one file's icon and cursor groups into a FileGroups value and words group names and
 * languages for listing. ReadFileGroups hands ReadIconGroups three callbacks that collect groups,
 * the animated cursor's sequence and passed-over messages, so a caller can report them later in
 * their original order.
 */
#include "workflow/file_groups.h"

#include "platform/errors.h"
#include "resource/file_names.h"

namespace pictrove {

FileGroups ReadFileGroups(RandomSource& source) {
  FileGroups read;
  GroupReadOptions options;
  options.onGroup = [&](IconGroup&& group) {
    read.groups.push_back(std::move(group));
    return true;
  };
  // A skipped group is copied into a scratch IconGroup only so the same name and language texts
  // apply. For example, an icon group with id 101 and language 1033 gives "icon group 101 language
  // 1033 passed over: " and then the reason.
  options.onPassedOver = [&](const PassedOverGroup& skipped) {
    IconGroup group;
    group.type = skipped.type;
    group.name = skipped.name;
    group.source = skipped.source;
    group.language = skipped.language;
    std::string what = skipped.type == kResCursor ? "cursor group " : "icon group ";
    if (!group.IsFileGroup()) what += GroupNameText(group) + " ";
    if (group.language) what += "language " + GroupLanguageText(group) + " ";
    read.passedOver.push_back(what + "passed over: " + skipped.reason);
  };
  options.onSequence = [&](AnimationSequence&& sequence) { read.sequence = std::move(sequence); };
  try {
    ReadIconGroups(source, options);
  } catch (const EAbort&) {
    read.passedOver.push_back("malformed data");
  } catch (const EBoundsError&) {
    read.passedOver.push_back("malformed data");
  }
  return read;
}

std::string GroupNameText(const IconGroup& group) {
  if (group.IsFileGroup()) return "-";
  if (group.name.isString) return "'" + PrintableText(group.name.text) + "'";
  return std::to_string(group.name.id);
}

std::string GroupLanguageText(const IconGroup& group) {
  return group.language ? std::to_string(*group.language) : std::string("-");
}

}  // namespace pictrove
