// Our strings are UTF-8 std::string; Qt's are QString.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <string>

namespace pictrove {

inline QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// A text of the Qt-free workflow (a dialog's caption, a question, a refusal) in the window's
// language; the English catalogue has them under this context.
inline QString WorkflowText(const char* text) { return QCoreApplication::translate("pictrove::Workflow", text); }
inline QString WorkflowText(const std::string& text) { return WorkflowText(text.c_str()); }

}  // namespace pictrove
