-- Entries as they arrive: each waits for its replay to be played, then is listed or refused.
CREATE TABLE submissions (
  id INTEGER PRIMARY KEY,
  digest TEXT NOT NULL UNIQUE,
  version TEXT NOT NULL,
  player TEXT NOT NULL,
  name TEXT NOT NULL,
  stage INTEGER NOT NULL,
  frames INTEGER NOT NULL,
  level INTEGER NOT NULL,
  start_level INTEGER NOT NULL,
  replay TEXT NOT NULL,
  replay_frames INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('queued', 'running', 'listed', 'refused')),
  reason TEXT,
  attempts INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL,
  claimed_ms INTEGER,
  done_ms INTEGER
);
-- The verification queue: only the entries still waiting or being played.
CREATE INDEX submissions_waiting ON submissions (id) WHERE status IN ('queued', 'running');

-- Each player's best listed entry on each board, in the board's order.
CREATE TABLE bests (
  board TEXT NOT NULL,
  player TEXT NOT NULL,
  submission_id INTEGER NOT NULL REFERENCES submissions (id),
  name TEXT NOT NULL,
  stage INTEGER NOT NULL,
  frames INTEGER NOT NULL,
  level INTEGER NOT NULL,
  listed_ms INTEGER NOT NULL,
  PRIMARY KEY (board, player)
);
CREATE INDEX bests_rank ON bests (board, stage DESC, frames, submission_id);
