/*
 * Holds the markup as constants; the include matters, since its extern declarations give these
 * const strings the external linkage other units need.
 */
#include "RichTextTemplates.hpp"

namespace Zarovia::Gui {

const QString captionTextTemplate = QStringLiteral("<p style=\"line-height:70%\"><font color=\"#EDD57A\">%1</font></p><p>%2</p>");
const QString greyTextTemplate    = QStringLiteral("<font color=\"#9E9986\">%1</font>");
const QString goldTextTemplate    = QStringLiteral("<font color=\"#EDD57A\">%1</font>");
const QString twoLineTemplate     = QStringLiteral("<p style=\"line-height:60%\">%1</p><p>%2</p>");

}
