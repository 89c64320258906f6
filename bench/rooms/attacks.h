#pragma once

#include <string>
#include <vector>

// Hostile clients against one tidemark-rooms, each attack with the figures
// that show what it could hold: the server's memory, its descriptors, and
// whether a new player still gets an answer.
struct AttackOptions {
    std::string kind;                         // never-reading, connections or flood
    std::string server;                       // the tidemark-rooms program
    std::vector<std::string> serverArguments; // besides --port=0
    int rooms = 32;                           // never-reading: rooms of one sender and 63 that never read
    double seconds = 5;                       // never-reading and flood: how long the attack goes on
    int descriptors = 20'000;                 // connections: the server's open-file limit
    int connections = 24'000;                 // connections: opened and never used
    int flooders = 150;                       // flood: clients asking for joins as fast as they can
};

// Prints the figures; the exit status for the bench (0 unless the attack
// could not be mounted).
int run_attack(const AttackOptions& options);
