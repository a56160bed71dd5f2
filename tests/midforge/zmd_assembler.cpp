#include "tests/midforge/zmd_assembler.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct Token {
    enum Kind {
        Byte,
        Label,
        Forward,
        Backward,
        Text
    } kind;
    uint8_t value = 0;
    std::string text;
};

std::vector<Token> tokenize(const std::string& list) {
    std::vector<Token> tokens;
    size_t i = 0;
    while (i < list.size()) {
        if (isspace(static_cast<unsigned char>(list[i]))) {
            ++i;
            continue;
        }
        if (list[i] == '"') {
            size_t end = list.find('"', i + 1);
            EXPECT_NE(end, std::string::npos) << "unterminated text in: " << list;
            if (end == std::string::npos)
                break;
            tokens.push_back({Token::Text, 0, list.substr(i + 1, end - i - 1)});
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < list.size() && !isspace(static_cast<unsigned char>(list[end])))
            ++end;
        std::string word = list.substr(i, end - i);
        i = end;
        if (word[0] == '>' || word[0] == '<') {
            tokens.push_back(
                {word[0] == '>' ? Token::Forward : Token::Backward, 0, word.substr(1)});
        } else if (word.back() == ':') {
            tokens.push_back({Token::Label, 0, word.substr(0, word.size() - 1)});
        } else {
            char* rest = nullptr;
            unsigned long value = strtoul(word.c_str(), &rest, 16);
            EXPECT_TRUE(word.size() == 2 && *rest == 0) << "bad byte token '" << word << "'";
            tokens.push_back({Token::Byte, static_cast<uint8_t>(value), ""});
        }
    }
    return tokens;
}

uint32_t sizeOf(const std::vector<Token>& tokens) {
    uint32_t size = 0;
    for (const Token& t : tokens) {
        if (t.kind == Token::Byte)
            size += 1;
        if (t.kind == Token::Forward || t.kind == Token::Backward)
            size += 4;
        if (t.kind == Token::Text)
            size += static_cast<uint32_t>(t.text.size());
    }
    return size;
}

void collectLabels(const std::vector<Token>& tokens, uint32_t origin,
                   std::map<std::string, uint32_t>& labels) {
    uint32_t pos = origin;
    for (const Token& t : tokens) {
        if (t.kind == Token::Label)
            labels[t.text] = pos;
        if (t.kind == Token::Byte)
            pos += 1;
        if (t.kind == Token::Forward || t.kind == Token::Backward)
            pos += 4;
        if (t.kind == Token::Text)
            pos += static_cast<uint32_t>(t.text.size());
    }
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

void put16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void emit(const std::vector<Token>& tokens, const std::map<std::string, uint32_t>& labels,
          std::vector<uint8_t>& out) {
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Token::Byte: out.push_back(t.value); break;
        case Token::Text: out.insert(out.end(), t.text.begin(), t.text.end()); break;
        case Token::Forward:
        case Token::Backward: {
            auto found = labels.find(t.text);
            EXPECT_NE(found, labels.end()) << "unknown label " << t.text;
            uint32_t target = found == labels.end() ? 0 : found->second;
            uint32_t field = static_cast<uint32_t>(out.size());
            put32(out, t.kind == Token::Forward ? target - (field + 4) : (field + 4) - target);
            break;
        }
        case Token::Label: break;
        }
    }
}

void setRelative(std::vector<uint8_t>& out, uint32_t field, uint32_t target) {
    uint32_t v = target - (field + 4);
    for (int i = 0; i < 4; ++i)
        out[field + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

}  // namespace

std::vector<uint8_t> assembleBytes(const std::string& list, uint32_t origin) {
    std::vector<Token> tokens = tokenize(list);
    std::map<std::string, uint32_t> labels;
    collectLabels(tokens, origin, labels);
    std::vector<uint8_t> out(origin, 0);
    emit(tokens, labels, out);
    return std::vector<uint8_t>(out.begin() + origin, out.end());
}

std::vector<uint8_t> assembleZmd(const ZmdSong& song) {
    std::vector<Token> common = tokenize(song.common);
    std::vector<std::vector<Token>> tracks;
    for (const ZmdTrack& track : song.tracks)
        tracks.push_back(tokenize(track.data));

    // Layout: header, common area, track table, track data, extra blocks.
    const uint32_t commonPos = 80;
    uint32_t tablePos = commonPos + sizeOf(common);
    uint32_t tableSize = song.hasTrackTable ? 2 + 16 * static_cast<uint32_t>(tracks.size()) + 2 : 0;
    std::vector<uint32_t> dataPos;
    uint32_t pos = tablePos + tableSize;
    std::map<std::string, uint32_t> labels;
    collectLabels(common, commonPos, labels);
    for (const auto& tokens : tracks) {
        dataPos.push_back(pos);
        collectLabels(tokens, pos, labels);
        pos += sizeOf(tokens);
    }

    std::vector<uint8_t> out;
    out.push_back(song.firstByte);
    for (char c : std::string("ZmuSiC"))
        out.push_back(static_cast<uint8_t>(c));
    out.push_back(song.version);
    put32(out, 0);
    put32(out, 0);
    out.resize(48, 0);
    put16(out, song.timeSignature);
    put16(out, 0);
    put16(out, song.keySignature);
    put16(out, song.timebase);
    put16(out, song.tempo);
    out.resize(80, 0);
    if (!common.empty())
        setRelative(out, 8, commonPos);
    emit(common, labels, out);
    if (song.hasTrackTable) {
        setRelative(out, 12, tablePos);
        put16(out, static_cast<uint16_t>(tracks.size() - 1));
        for (size_t i = 0; i < tracks.size(); ++i) {
            const ZmdTrack& track = song.tracks[i];
            out.push_back(track.status);
            out.push_back(track.keyOffMode);
            out.push_back(track.tickDivider);
            out.push_back(0);
            put16(out, track.assign);
            put16(out, track.channel);
            put32(out, 0);
            put32(out, 0);
        }
        out.push_back(0x2F);
        out.push_back(0x2F);
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        EXPECT_EQ(out.size(), dataPos[i]);
        if (song.hasTrackTable)
            setRelative(out, tablePos + 2 + 16 * static_cast<uint32_t>(i) + 8, dataPos[i]);
        emit(tracks[i], labels, out);
    }
    for (size_t i = 0; i < tracks.size(); ++i) {
        const std::string& comment = song.tracks[i].comment;
        if (comment.empty() || !song.hasTrackTable)
            continue;
        setRelative(out, tablePos + 2 + 16 * static_cast<uint32_t>(i) + 12,
                    static_cast<uint32_t>(out.size()));
        put32(out, 0);
        put32(out, 0);
        put32(out, 0);
        put32(out, static_cast<uint32_t>(comment.size()));
        out.insert(out.end(), comment.begin(), comment.end());
    }
    return out;
}
