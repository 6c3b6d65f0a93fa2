#pragma once

// Xlib's connection type, declared as Xlib declares it, so that this header brings none of Xlib's
// macros (Bool, None, Status...) into the files that include it.
typedef struct _XDisplay Display;
typedef struct _XGC* GC;

// One connection to the X server, owned by one editor window. Errors never end the process: a
// request error (a window the host destroyed, a focus change refused) is counted for this
// connection, and a lost server marks the connection broken, after which it makes no more calls.
//
// The process-wide Xlib error handlers are installed when the first connection opens and put back
// when the last one closes; errors of connections that are not ours (the host's) go on to the
// handlers that were installed before. GUI thread of the owning window only, except where noted.
class X11Connection
{
public:
  X11Connection() = default;
  ~X11Connection() { Close(); }

  // displayName null: $DISPLAY. False when no server answers (or too many editors are open).
  bool Open(const char* displayName = nullptr);
  void Close();

  Display* Get() const { return mDisplay; }
  bool IsOpen() const { return mDisplay != nullptr; }
  // The server went away; nothing but Close may follow.
  bool IsBroken() const;
  // The socket to watch for readable events; -1 when closed.
  int Fd() const;

  // Request errors recorded since the last call.
  int TakeErrors();
  // Waits until the server has handled every request so far; true when none of them failed.
  bool SyncOk();

  // Frees gc (client memory, freed whether or not the server is still there) and, while the server
  // is there, destroys window (an X window id) and flushes; either may be 0.
  void DestroyWindow(unsigned long window, GC gc);

  // Any thread: connections open in the process (tests check that closing leaves none).
  static int OpenCount();

  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

private:
  Display* mDisplay = nullptr;
  int mSlot = -1;
};
