#include "UiCommonModel.hpp"

namespace Zarovia::Gui {

UiCommonModel::UiCommonModel(Sound::IMusicBox*, const IGraphicsLibrary*, QObject* parent)
    : QObject(parent)
{ }

UiCommonModel::~UiCommonModel() = default;

}
