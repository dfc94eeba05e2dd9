/*
 * Builds ffprobe and ffmpeg command lines, runs them through run_process and turns their output
 * into structs; a recursive reader walks the RIFF chunks without either tool. Frame comparisons
 * rest on framemd5 text, parsed the same way whether it came from a pipe or a file. judge_content
 * puts the judged files and the reference images into one ffmpeg run, where inputs are numbered in
 * the order they are appended, so the order of the arguments is part of the logic. Temporary files
 * are deleted by the destructors of their owners, which must outlive the run that uses them.
 */
#include "velm/testsupport/avi_judge.h"

#include "json.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace velm::testsupport {
namespace {

// Keeps only lines that yield all six fields: "0, 2, 2, 1, 1024, ab12" gives pts 2, size 1024 and
// md5 "ab12". Header lines start with '#', and text without frame lines gives an empty list.
std::vector<FrameSum> parse_framemd5(const std::string& text) {
    std::vector<FrameSum> frames;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        long stream = 0, dts = 0, duration = 0;
        FrameSum f;
        char md5[64] = {};
        if (std::sscanf(line.c_str(), "%ld, %ld, %ld, %ld, %ld, %63s", &stream, &dts, &f.pts,
                        &duration, &f.size, md5) == 6) {
            f.md5 = md5;
            frames.push_back(f);
        }
    }
    return frames;
}

// Holds bytes in a uniquely named file that ffmpeg can open by path; the file goes when the object
// does.
class TempFile {
public:
    explicit TempFile(const std::vector<uint8_t>& bytes) {
        char pattern[] = "/tmp/velm_raw_XXXXXX";
        const int fd = mkstemp(pattern);
        path_ = pattern;
        if (fd >= 0) {
            // write may take fewer bytes than offered, so each pass goes on from what is already
            // written.
            for (size_t done = 0; done < bytes.size();) {
                ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += size_t(n);
            }
            close(fd);
        }
    }
    ~TempFile() { unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A directory for one judgement's files, removed with everything in it.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/velm_judge_XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
    }
    ~TempDir() {
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code ec;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Raw images have no header, so ffmpeg must be told format and size, and these options must stand
// before the -i they describe.
std::vector<std::string> raw_input(const std::string& pix_fmt, int width, int height,
                                   const std::string& path) {
    return {"-f",    "rawvideo", "-pix_fmt",
            pix_fmt, "-s",       std::to_string(width) + "x" + std::to_string(height),
            "-i",    path};
}

void append(std::vector<std::string>* to, const std::vector<std::string>& more) {
    to->insert(to->end(), more.begin(), more.end());
}

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Walks the chunks in [begin, end) of the file into `out`; false where the layout breaks.
bool walk(std::ifstream& in, uint64_t begin, uint64_t end, std::vector<RiffChunk>* out) {
    uint64_t at = begin;
    while (at + 8 <= end) {
        uint8_t head[12];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(head), 8))
            return false;
        RiffChunk c;
        c.id.assign(reinterpret_cast<char*>(head), 4);
        c.size = le32(head + 4);
        c.offset = at;
        // Chunk data is padded to an even length, and the pad byte is not in the size: a chunk at
        // 100 with size 5 has data at 108 and its successor at 114. The 64-bit sums cannot wrap on
        // a 32-bit size.
        const uint64_t data = at + 8, next = data + c.size + (c.size & 1);
        if (data + c.size > end)
            return false;
        if (c.id == "RIFF" || c.id == "LIST") {
            // The list type is the first four bytes of the data and counts in the size, so the
            // children start at data + 4.
            if (c.size < 4 || !in.read(reinterpret_cast<char*>(head + 8), 4))
                return false;
            c.list_type.assign(reinterpret_cast<char*>(head + 8), 4);
            if (!walk(in, data + 4, data + c.size, &c.children))
                return false;
        }
        // Reached only when the children were walked to their end; a list that breaks inside is
        // left out, while the siblings before it stay in `out`.
        out->push_back(std::move(c));
        at = next;
    }
    // One to seven bytes left over are too few for a header and make this false. `at` may pass
    // `end` by one when the last odd chunk lacks its pad byte, which is accepted.
    return at >= end;
}

} // namespace

Probe probe(const std::filesystem::path& avi) {
    Probe p;
    ProcessResult r = run_process(
        {"ffprobe", "-v", "error", "-print_format", "json", "-show_streams", avi.string()});
    // Filled before the checks, so the complaints are there for a failed probe too.
    p.error = r.err;
    json::Value doc;
    if (r.status != 0 || !json::parse(r.out, &doc))
        return p;
    const json::Value* streams = doc.get("streams");
    if (!streams)
        return p;
    for (const json::Value& s : streams->items) {
        ProbedStream ps;
        ps.codec_type = s.str("codec_type");
        ps.codec_name = s.str("codec_name");
        ps.codec_tag = s.str("codec_tag_string");
        ps.pix_fmt = s.str("pix_fmt");
        ps.r_frame_rate = s.str("r_frame_rate");
        ps.sample_fmt = s.str("sample_fmt");
        ps.width = int(s.integer("width"));
        ps.height = int(s.integer("height"));
        ps.sample_rate = int(s.integer("sample_rate"));
        ps.channels = int(s.integer("channels"));
        ps.bits_per_sample = int(s.integer("bits_per_sample"));
        // -1 tells a stream without a frame count from one that reports 0.
        ps.nb_frames = s.integer("nb_frames", -1);
        ps.duration = s.number("duration");
        p.streams.push_back(ps);
    }
    p.ok = true;
    return p;
}

std::string decode_errors(const std::filesystem::path& avi) {
    ProcessResult r =
        run_process({"ffmpeg", "-nostdin", "-v", "error", "-i", avi.string(), "-f", "null", "-"});
    // The exit prefix keeps a failed run from looking like a sound file when ffmpeg printed
    // nothing.
    return r.status == 0 ? r.out + r.err : "exit " + std::to_string(r.status) + ": " + r.err;
}

// The framemd5 output arguments, converting to as_pix_fmt when given.
static void add_framemd5_output(std::vector<std::string>* argv, const std::string& as_pix_fmt) {
    // ffmpeg applies output options to the next output named, so -pix_fmt has to come before the
    // "-" for stdout.
    if (!as_pix_fmt.empty())
        argv->insert(argv->end(), {"-pix_fmt", as_pix_fmt});
    argv->insert(argv->end(), {"-f", "framemd5", "-"});
}

std::vector<FrameSum> framemd5(const std::filesystem::path& avi, const std::string& as_pix_fmt) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin",   "-v",   "error",
                                     "-i",     avi.string(), "-map", "0:v:0"};
    add_framemd5_output(&argv, as_pix_fmt);
    // The exit status is not looked at here: a run that fails before its first frame gives an
    // empty list.
    return parse_framemd5(run_process(argv).out);
}

std::vector<FrameSum> framemd5_raw(const std::vector<uint8_t>& images, const std::string& pix_fmt,
                                   int width, int height, bool flip,
                                   const std::string& as_pix_fmt) {
    TempFile raw(images);
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error"};
    append(&argv, raw_input(pix_fmt, width, height, raw.path()));
    if (flip)
        append(&argv, {"-vf", "vflip"});
    add_framemd5_output(&argv, as_pix_fmt);
    return parse_framemd5(run_process(argv).out);
}

Content judge_content(const std::vector<JudgedFile>& files, const RawImages& images,
                      const ReferenceEncoding& encoding, const std::string& as_pix_fmt) {
    Content c;
    TempDir dir;
    {
        // The inner scope closes the stream, which flushes the images to disk before ffmpeg opens
        // them.
        std::ofstream out(dir.file("images.raw"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(images.bytes.data()),
                  std::streamsize(images.bytes.size()));
    }
    const std::vector<std::string> raw =
        raw_input(images.pix_fmt, images.width, images.height, dir.file("images.raw"));
    std::string flip = images.flip ? "vflip" : "";
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error"};
    for (const JudgedFile& f : files)
        append(&argv, {"-i", f.avi.string()});
    // An encoded reference takes a run of its own, and its result then stands in for the raw
    // images as the last input.
    if (!encoding.options.empty()) {
        std::vector<std::string> encode = {"ffmpeg", "-nostdin", "-v", "error"};
        append(&encode, raw);
        // The flip comes before the caller's filters, with a comma only when both are present:
        // "vflip" and "scale=720:576" give "vflip,scale=720:576".
        const std::string chain = flip.empty() || encoding.filters.empty()
                                      ? flip + encoding.filters
                                      : flip + "," + encoding.filters;
        if (!chain.empty())
            append(&encode, {"-vf", chain});
        append(&encode, encoding.options);
        encode.push_back(dir.file("reference.avi"));
        ProcessResult r = run_process(encode);
        if (r.status != 0) {
            c.error = "reference: " + r.err;
            return c;
        }
        append(&argv, {"-i", dir.file("reference.avi")});
        // The encoded reference is already upright; a second flip in the main run would turn it
        // over again.
        flip.clear();
    } else {
        append(&argv, raw);
    }
    std::vector<std::string> pix_fmt;
    if (!as_pix_fmt.empty())
        pix_fmt = {"-pix_fmt", as_pix_fmt};
    // Adds one framemd5 output for an input's first video stream. The pixel format is repeated for
    // each output because ffmpeg does not carry output options over to the next one.
    auto output = [&](size_t input, const std::string& name) {
        append(&argv, {"-map", std::to_string(input) + ":v:0"});
        append(&argv, pix_fmt);
        append(&argv, {"-f", "framemd5", dir.file(name)});
    };
    auto video_of = [](size_t i) { return "video" + std::to_string(i) + ".md5"; };
    auto audio_of = [](size_t i) { return "audio" + std::to_string(i) + ".raw"; };
    for (size_t i = 0; i < files.size(); ++i) {
        output(i, video_of(i));
        if (!files[i].audio_format.empty())
            append(&argv, {"-map", std::to_string(i) + ":a:0", "-f", files[i].audio_format,
                           dir.file(audio_of(i))});
    }
    // Placed after the outputs of the files and right before the reference's, so that it flips the
    // reference alone. With two files the inputs are 0 and 1, and the reference is input 2.
    if (!flip.empty())
        append(&argv, {"-vf", flip});
    output(files.size(), "reference.md5");
    ProcessResult r = run_process(argv);
    // stderr is kept on success as well, since ffmpeg can complain about damaged data and still
    // exit with 0.
    c.error = r.status == 0 ? r.err : "exit " + std::to_string(r.status) + ": " + r.err;
    c.reference = parse_framemd5(read_file(dir.file("reference.md5")));
    for (size_t i = 0; i < files.size(); ++i) {
        FileContent f;
        f.frames = parse_framemd5(read_file(dir.file(video_of(i))));
        if (!files[i].audio_format.empty()) {
            const std::string audio = read_file(dir.file(audio_of(i)));
            f.audio.assign(audio.begin(), audio.end());
        }
        c.files.push_back(std::move(f));
    }
    return c;
}

// The samples come through stdout, whose string may hold zero bytes, so they are copied by range
// and not as C text.
std::vector<uint8_t> decoded_audio(const std::filesystem::path& avi, const std::string& format) {
    ProcessResult r = run_process({"ffmpeg", "-nostdin", "-v", "error", "-i", avi.string(), "-map",
                                   "0:a:0", "-f", format, "-"});
    return std::vector<uint8_t>(r.out.begin(), r.out.end());
}

RiffFile walk_riff(const std::filesystem::path& avi) {
    RiffFile f;
    std::error_code ec;
    f.file_size = std::filesystem::file_size(avi, ec);
    std::ifstream in(avi, std::ios::binary);
    if (ec || !in)
        return f;
    f.complete = walk(in, 0, f.file_size, &f.chunks);
    return f;
}

// The pointers lead into the caller's tree and hold only while it lives unchanged. A match comes
// before the matches among its own children.
std::vector<const RiffChunk*> find_chunks(const std::vector<RiffChunk>& chunks,
                                          const std::string& id) {
    std::vector<const RiffChunk*> found;
    for (const RiffChunk& c : chunks) {
        if (c.id == id)
            found.push_back(&c);
        for (const RiffChunk* below : find_chunks(c.children, id))
            found.push_back(below);
    }
    return found;
}

} // namespace velm::testsupport
