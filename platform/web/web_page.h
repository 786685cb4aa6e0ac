// The page's side of the web back end: what the C++ code calls in the page's JavaScript
// (korvane_library.js), and the back end's own state.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"

extern "C" {
// Takes the next queued input event: returns its WebEventKind (0 when none is left) and fills
// numbers (x, y, width, height, button, ctrl, meta) and key (KeyboardEvent.key, cut to keySize).
int korvane_web_next_event(double* numbers, char* key, int keySize);
// Gives the browser its turn: returns after milliseconds, or sooner when input arrives.
void korvane_web_rest(int milliseconds);
// Draws rows firstRow .. firstRow + rows - 1 of a picture of 640 x height RGBA pixels into the
// canvas (the picture stays where it is until the next present).
void korvane_web_present(const uint8_t* rgba, int height, int firstRow, int rows);
// A square-wave tone of the given length, after those already waiting.
void korvane_web_beep(double frequency, double seconds);
// Opens the page's text editor on the file at path ("" for none); 1 while it is open.
void korvane_web_edit_file(const char* path);
int korvane_web_editing();
// The script the page was opened with, its bytes as the file holds them in memory from malloc
// (size set to their count), or null for none.
char* korvane_web_script_text(int* size);
// A script's shot: the visible page's colour numbers, 640 x height bytes.
void korvane_web_shot(const char* name, const uint8_t* pixels, int height);
// Sets the page's title (the tab's name).
void korvane_web_title(const char* title);
// A failure's message, shown on the page for a few seconds.
void korvane_web_show_failure(const char* text);
// The program has ended with status: the page stores its files and offers a new start.
void korvane_web_ended(int status);
}

// Input comes from a script (the page was opened with one) instead of the page's events.
extern bool webScriptMode;

// The script's part of a poll (its lines run as in korvane-headless), then what a pointer poll
// reports and the next waiting key.
void WebScriptPoll();
RawPointer WebScriptPointer();
bool WebScriptTakeKey(std::string& key);
// Loads the script text; false with the reason printed when a line is bad.
bool StartWebScript(std::string_view text);
