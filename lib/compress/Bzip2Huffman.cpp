// Code lengths for the bzip2 compressor's tables. Weights carry their
// subtree depth in the low 8 bits so that ties are broken towards shallower
// trees; when a code grows past the limit the weights are flattened and the
// tree is built again.
#include "compress/Bzip2EncodeState.h"

namespace bz2 {
namespace {

// Turns symbol frequencies into Huffman code lengths of at most maxLen. The heap hands out the two
// lightest nodes, addWeights joins them under a new parent, and a leaf's length is the number of
// parent links up to the root. The heap only borrows its arrays, so a node's weight must be set
// before the node is pushed.
inline int32_t addWeights(int32_t a, int32_t b)
{
    // Frequencies add up, while the depth is one more than the deeper child's: 5 at depth 2 joined
    // with 3 at depth 0 gives 8 at depth 3.
    int32_t da = a & 0xFF, db = b & 0xFF;
    return ((a & ~0xFF) + (b & ~0xFF)) | (1 + (da > db ? da : db));
}

struct Heap {
    int32_t *heap;
    const int32_t *weight;
    int32_t n = 0;

    void up(int32_t z)
    {
        int32_t tmp = heap[z];
        // Slot 0 holds node 0 of weight 0, and no weight is below that, so the climb stops at the
        // root without an index test.
        while (weight[tmp] < weight[heap[z >> 1]]) {
            heap[z] = heap[z >> 1];
            z >>= 1;
        }
        heap[z] = tmp;
    }
    void down(int32_t z)
    {
        int32_t tmp = heap[z];
        for (;;) {
            int32_t y = z << 1;
            if (y > n)
                break;
            if (y < n && weight[heap[y + 1]] < weight[heap[y]])
                ++y;
            if (weight[tmp] < weight[heap[y]])
                break;
            heap[z] = heap[y];
            z = y;
        }
        heap[z] = tmp;
    }
    void push(int32_t node)
    {
        heap[++n] = node;
        up(n);
    }
    int32_t pop()
    {
        int32_t top = heap[1];
        heap[1] = heap[n--];
        down(1);
        return top;
    }
};

} // namespace

void makeCodeLengths(uint8_t *len, const int32_t *freq, int32_t alphaSize, int32_t maxLen)
{
    int32_t heap[kMaxAlphaSize + 2];
    int32_t weight[kMaxAlphaSize * 2];
    int32_t parent[kMaxAlphaSize * 2];

    // A frequency of zero counts as one, so that unused symbols get a code too.
    for (int32_t i = 0; i < alphaSize; ++i)
        weight[i + 1] = (freq[i] == 0 ? 1 : freq[i]) << 8;

    for (;;) {
        int32_t nNodes = alphaSize;
        Heap h{heap, weight};
        heap[0] = 0;
        weight[0] = 0;
        parent[0] = -2;
        for (int32_t i = 1; i <= alphaSize; ++i) {
            parent[i] = -1;
            h.push(i);
        }
        while (h.n > 1) {
            int32_t n1 = h.pop();
            int32_t n2 = h.pop();
            ++nNodes;
            parent[n1] = parent[n2] = nNodes;
            weight[nNodes] = addWeights(weight[n1], weight[n2]);
            parent[nNodes] = -1;
            h.push(nNodes);
        }

        bool tooLong = false;
        for (int32_t i = 1; i <= alphaSize; ++i) {
            int32_t depth = 0;
            for (int32_t k = i; parent[k] >= 0; k = parent[k])
                ++depth;
            len[i - 1] = static_cast<uint8_t>(depth);
            if (depth > maxLen)
                tooLong = true;
        }
        if (!tooLong)
            return;
        // Halving narrows the gaps, so the next tree is flatter: 1000 against 1 becomes 501
        // against 1. The added one keeps each weight above zero.
        for (int32_t i = 1; i <= alphaSize; ++i) {
            int32_t w = weight[i] >> 8;
            weight[i] = (1 + w / 2) << 8;
        }
    }
}

} // namespace bz2
