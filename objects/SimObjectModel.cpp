/*
 * Answers questions about a model's features and carries out the few that touch running work or
 * files. Feature records sit in holders: Find only looks and never allocates, Get allocates on
 * first use, and Read gives a shared default record for a feature the model lacks. So the queries
 * and StopActivity here create no record. The jetway's placement values wait in JetwaySettings
 * until BuildJetway makes the jetway and applies them; once the jetway exists, the setters write
 * into it directly.
 */
#include "objects/SimObjectModel.h"

#include "platform/files.h"

bool SimObjectModel::NeedsWeatherData() const
{
    return features_.Test(FeatureConditionWindDirection) || features_.Test(FeatureConditionWindSpeed) ||
           features_.Test(FeatureConditionMetVisibility) || features_.Test(FeatureConditionMetPrecipitation) ||
           features_.Test(FeatureConditionAirTemperature) || features_.Test(FeatureRotationByWindDirection) ||
           features_.Test(FeatureDensityAltitudeDisplay);
}

bool SimObjectModel::HasAnimationSounds() const
{
    // Without either triggerable-animation feature the answer is false before the animations are
    // read; otherwise slot 3, the first triggerable slot, decides.
    if (!features_.Test(FeatureTriggAnimationTextMenu) && !features_.Test(FeatureTriggAnimationProximity))
        return false;
    const TriggAnimationData* animation = GetAnimations()->GetTriggerableAnimation(3);
    return animation != nullptr && animation->GetSoundCount() > 0;
}

void SimObjectModel::StopActivity()
{
    // Find, not Get: stopping a model that holds no animations, timer or jetway allocates nothing.
    if (AnimationDataContainer* animations = animations_.Find()) animations->StopAll();
    if (TimerData* timer = timer_.Find()) timer->Stop();
    if (Jetway* jetway = jetway_.Find()) {
        jetway->StopMotion();
        jetway->StopSound();
    }
}

void SimObjectModel::SetJetwayMultiIndex(int32_t index)
{
    // A jetway already built takes the value at once; otherwise the value waits in the settings,
    // allocated here, for BuildJetway.
    if (Jetway* jetway = jetway_.Find()) {
        jetway->SetMultiIndex(index);
    } else {
        jetwaySettings_.Get().multiIndex = index;
    }
}

void SimObjectModel::SetJetwayDoorPoints(std::vector<double> values)
{
    if (Jetway* jetway = jetway_.Find()) {
        jetway->SetDoorPoints(values);
    } else {
        JetwaySettings& settings = jetwaySettings_.Get();
        settings.hasDoorPoints = true;
        settings.doorPoints = std::move(values);
    }
}

void SimObjectModel::SetJetwaySource(std::shared_ptr<const std::string> file, int32_t line)
{
    JetwaySettings& settings = jetwaySettings_.Get();
    settings.file = std::move(file);
    settings.line = line;
}

const std::string* SimObjectModel::GetJetwayFile() const
{
    const JetwaySettings* settings = jetwaySettings_.Find();
    return settings != nullptr ? settings->file.get() : nullptr;
}

int32_t SimObjectModel::GetJetwayLine() const
{
    const JetwaySettings* settings = jetwaySettings_.Find();
    return settings != nullptr ? settings->line : 0;
}

Jetway& SimObjectModel::BuildJetway() const
{
    // Settings are applied only when the jetway is first made, so a jetway already built is
    // returned unchanged.
    if (Jetway* existing = jetway_.Find()) return *existing;
    Jetway& jetway = jetway_.Get();
    if (const JetwaySettings* settings = jetwaySettings_.Find()) {
        jetway.SetMultiIndex(settings->multiIndex);
        if (settings->hasDoorPoints) jetway.SetDoorPoints(settings->doorPoints);
    }
    return jetway;
}

bool SimObjectModel::DumpModelData() const
{
    // The title names the file: keep it inside the working folder whatever the placement file wrote.
    std::string fileTitle = simTitle_;
    // For example "Gates/A:1" becomes "Gates_A_1", so the dump is written to
    // "ModelDataDump_Gates_A_1.txt".
    for (char& c : fileTitle) {
        switch (c) {
        case '\\': case '/': case ':': case '*': case '?': case '"': case '<': case '>': case '|':
            c = '_';
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) c = '_';
        }
    }

    std::string text = "### MODEL DATA DUMP ###\n";
    text += "SimTitle: " + simTitle_ + "\n";
    if (features_.Test(FeatureConditionWindDirection)) {
        // A copy: the conditions offer no const getter for this kind.
        ConditionalVisibilityData conditions = conditionalVisibility_.Read();
        const CV_WindDirectionData& wind = conditions.GetWindDirection();
        text += "Wind Direction Data:\n";
        text += "\tRange: " + std::to_string(wind.GetMin()) + " - " + std::to_string(wind.GetMax()) + " degrees\n";
    }
    return platform::WriteWholeFile("ModelDataDump_" + fileTitle + ".txt", text, true);
}
