#pragma once
// A first-in, first-out queue of codec items with a fixed number of places.
// The radio decides how much arrives and a panel may never pop a queue (a panel
// that shows no indicators, one that carries no texts), so the queue keeps the
// newest items: when every place is taken, a push forgets the oldest item.
#include <array>
#include <cstddef>

template <typename T, std::size_t N>
class TXcmpQueue
{
public:
    static constexpr std::size_t Places = N;

    void push(const T& item)
    {
        if (used == N) {
            head = (head + 1) % N;
            --used;
            ++lost;
        }
        slot[(head + used) % N] = item;
        ++used;
    }

    // Moves the oldest item into *out; false when the queue is empty.
    bool pop(T* out)
    {
        if (used == 0)
            return false;
        *out = slot[head];
        slot[head] = T();
        head = (head + 1) % N;
        --used;
        return true;
    }

    void clear()
    {
        while (used) {
            slot[head] = T();
            head = (head + 1) % N;
            --used;
        }
        head = 0;
    }

    std::size_t size() const { return used; }
    bool empty() const { return used == 0; }
    // Items forgotten because the queue was full.
    std::size_t forgotten() const { return lost; }

private:
    std::array<T, N> slot{};
    std::size_t head = 0;
    std::size_t used = 0;
    std::size_t lost = 0;
};
