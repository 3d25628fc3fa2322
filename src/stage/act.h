// act.h - the stage scene: the timing game.
#pragma once

// Runs the stage until it leaves: title after the results, quit on request.
void act_main();
// Writes "save/config", "save/work.sav" and "save/item_wk.sav" from the
// stage's records; called whenever the stage ends.
void save_file_w();
// Writes the stage's replay buffer to "replay/<stage>/replay_data_j<area>.dat".
void replay_file_save(int kind);
