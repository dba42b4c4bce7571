main <- GetTime;
