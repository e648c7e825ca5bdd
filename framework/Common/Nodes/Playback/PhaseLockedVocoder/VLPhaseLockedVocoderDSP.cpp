/*
 * Plays a shared table through a Soundpipe mincer module that the render side reaches only through
 * `player_`. Tables move in two steps: `setUpTable` stores one in `table_`, and a later `start`
 * has `play` build a module over it and record it in `playing_`. `process` then copies the three
 * parameters into the module before computing each sample.
 */
#include "framework/Common/Nodes/Playback/PhaseLockedVocoder/VLPhaseLockedVocoderDSP.hpp"

void VLPhaseLockedVocoderDSP::setUpTable(float* samples, std::uint32_t count) noexcept {
    // If binding fails, the table set up earlier and its size both stay in force.
    auto table = VLSharedTable::bind(sp, samples, count);
    if (!table) return;
    table_ = std::move(table);
    tableSize_.store(count, std::memory_order_relaxed);
}

void VLPhaseLockedVocoderDSP::start() noexcept {
    VLGeneratorDSP::start();
    if (table_) play(table_);
}

void VLPhaseLockedVocoderDSP::reset() noexcept {
    // Uses `playing_` rather than `table_`, so a table set up since the last `start` still waits
    // for the next one.
    if (hasModule() && playing_) play(playing_);
}

void VLPhaseLockedVocoderDSP::play(const std::shared_ptr<VLSharedTable>& table) noexcept {
    auto player = std::make_unique<Player>();
    player->table = table;
    // On failure the unpublished player is destroyed, and the published one goes on playing.
    if (sp_mincer_create(&player->module) != SP_OK ||
        sp_mincer_init(sp, player->module, table->ft, kWindowSize) != SP_OK)
        return;
    playing_ = table;
    player_.publish(std::move(player));
}

void VLPhaseLockedVocoderDSP::init(int channelCount, double sampleRate) noexcept {
    VLGeneratorDSP::init(channelCount, sampleRate);
}

void VLPhaseLockedVocoderDSP::deinit() noexcept {
    player_.publish(nullptr);
    table_.reset();
    playing_.reset();
}

void VLPhaseLockedVocoderDSP::process(std::uint32_t frameCount, std::uint32_t bufferOffset) noexcept {
    Player* const player = player_.enter();
    sp_mincer* const module = player ? player->module : nullptr;
    generate(frameCount, bufferOffset, module != nullptr, [&] {
        module->time = value(position);
        module->amp = value(amplitude);
        module->pitch = value(pitchRatio);
        float out = 0.0f;
        sp_mincer_compute(sp, module, nullptr, &out);
        return out;
    });
    player_.leave();
}

VLDSPBase* createPhaseLockedVocoderDSP(int channelCount, double sampleRate) {
    return makeNodeDSP<VLPhaseLockedVocoderDSP>(channelCount, sampleRate);
}
