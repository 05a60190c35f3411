/*
 * Builds command lines for mkfs.fat, mtools and fsck.fat and runs them through the shell. Image
 * paths are quoted as one word, while options and args go in as written, so they may hold several
 * words and the caller must quote names inside them.
 */
#include "tests/support/FatImage.h"

namespace zdtest {

void makeFatImage(const std::string &image, const std::string &options, uint32_t kib)
{
    mustRun(kib ? "mkfs.fat -C " + options + " " + shellQuote(image) + " " + std::to_string(kib)
                : "mkfs.fat " + options + " " + shellQuote(image));
}

CommandResult mtools(const std::string &tool, const std::string &image, const std::string &args)
{
    return runCommand("MTOOLS_SKIP_CHECK=1 " + tool + " -i " + shellQuote(image) + " " + args, {}, Stderr::Merge);
}

std::string mustMtools(const std::string &tool, const std::string &image, const std::string &args)
{
    return mustRun("MTOOLS_SKIP_CHECK=1 " + tool + " -i " + shellQuote(image) + " " + args);
}

std::string fsckReport(const std::string &image, bool *clean)
{
    // A zero exit is not enough for *clean: the output must also contain neither of the two
    // phrases searched for.
    CommandResult r = runCommand("fsck.fat -n " + shellQuote(image), {}, Stderr::Merge);
    *clean = r.ok() && r.out.find("Leaving filesystem unchanged") == std::string::npos &&
             r.out.find("differ") == std::string::npos;
    return r.out;
}

} // namespace zdtest
